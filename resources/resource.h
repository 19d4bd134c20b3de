// Resource numbers shared by the program and every language library.
// Sections are kept apart so that each kind of resource can be edited on its own.
#pragma once

// ---- String table: messages and labels --------------------------------------------------------


// ---- String table: command prompts (each command's id is its prompt string's id) ---------------


// ---- Menus and accelerators --------------------------------------------------------------------


// ---- Dialog templates and their controls -------------------------------------------------------


// ---- Ribbon ------------------------------------------------------------------------------------


// ---- Toolbars, bitmaps, icons and cursors --------------------------------------------------------


// ---- Other resources (manifest, acknowledgements text) -------------------------------------------

