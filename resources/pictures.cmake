# The libraries' pictures are drawn at build time from the Tango icon theme by tools/makepictures.
# Included by resources/CMakeLists.txt; defines the tool, the target cofrix_pictures and the list of the
# files it writes (COFRIX_PICTURE_FILES), all under ${CMAKE_BINARY_DIR}/resources/pictures.
pkg_check_modules(COFRIX_LIBPNG REQUIRED IMPORTED_TARGET libpng16)
set(COFRIX_ICON_THEME_DIR /usr/share/icons/Tango CACHE PATH "Icon theme the libraries' pictures are drawn from")
if(NOT EXISTS ${COFRIX_ICON_THEME_DIR}/16x16)
  message(FATAL_ERROR "The Tango icon theme is missing (${COFRIX_ICON_THEME_DIR}); install tango-icon-theme")
endif()

file(GLOB makepictures_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/makepictures/*.cpp)
add_executable(makepictures ${makepictures_sources})
target_include_directories(makepictures PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(makepictures PRIVATE PkgConfig::COFRIX_LIBPNG)
if(COFRIX_SANITIZE)
  # A build step, not a parser of outside input: keep it fast in the sanitizer build too.
  target_compile_options(makepictures PRIVATE -fno-sanitize=all)
  target_link_options(makepictures PRIVATE -fno-sanitize=all)
endif()

set(COFRIX_PICTURES_DIR ${CMAKE_BINARY_DIR}/resources/pictures)
set(COFRIX_PICTURES_STAMP ${COFRIX_PICTURES_DIR}/pictures.stamp)
file(GLOB COFRIX_ICON_THEME_FILES ${COFRIX_ICON_THEME_DIR}/index.theme)
add_custom_command(OUTPUT ${COFRIX_PICTURES_STAMP} ${COFRIX_PICTURES_DIR}/contact-sheet.png
  COMMAND ${CMAKE_COMMAND} -E make_directory ${COFRIX_PICTURES_DIR}
  COMMAND makepictures --theme ${COFRIX_ICON_THEME_DIR} --out ${COFRIX_PICTURES_DIR}
          --contact-sheet ${COFRIX_PICTURES_DIR}/contact-sheet.png
  COMMAND ${CMAKE_COMMAND} -E touch ${COFRIX_PICTURES_STAMP}
  DEPENDS makepictures ${COFRIX_ICON_THEME_FILES}
  COMMENT "Drawing the language libraries' pictures"
  VERBATIM)
add_custom_target(cofrix_pictures DEPENDS ${COFRIX_PICTURES_STAMP})
# The scripts' dependency on the pictures: the stamp changes whenever the pictures are drawn again.
set(COFRIX_PICTURE_FILES ${COFRIX_PICTURES_STAMP})
