/*
 * Defines the program's entry point, which creates and runs CPelioApp.
 */
#include "program/app/PelioApp.h"

wxIMPLEMENT_APP(CPelioApp);
