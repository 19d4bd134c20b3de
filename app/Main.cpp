/*
 * Starts the wxWidgets program with CPelioApp as its application object.
 */
#include "app/program/PelioApp.h"

wxIMPLEMENT_APP(CPelioApp);
