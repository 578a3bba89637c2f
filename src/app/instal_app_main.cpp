#include <windows.h>

#include "app/instal_app.h"

CInstalApp theApp;

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) { return RunApplication(instance); }
