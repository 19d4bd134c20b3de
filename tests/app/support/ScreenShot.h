// Screenshots for a person to look at: with COFRIX_SHOT_DIR set, the whole screen is kept there as NAME.png
// (by ImageMagick's import) once pending drawing has happened; without it nothing is done.
#pragma once

#include <cstdlib>
#include <string>

#include <wx/evtloop.h>
#include <wx/timer.h>

inline void SaveScreenShot(const char* name)
{
    const char* folder = std::getenv("COFRIX_SHOT_DIR");
    if (!folder) return;
    // A short event loop of its own lets the toolkit draw what changed.
    wxGUIEventLoop loop;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&loop](wxTimerEvent&) { loop.Exit(); });
    timer.StartOnce(400);
    loop.Run();
    const std::string command = std::string("import -window root '") + folder + "/" + name + ".png'";
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "no screenshot: %s\n", command.c_str());
}
