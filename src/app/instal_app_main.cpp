#include <windows.h>

#include "app/instal_app.h"
#include "framework/system_library.h"

CInstalApp theApp;

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  // Before anything loads a library by name: the program runs elevated, often from the Downloads
  // folder, and must never pick up a library that lies beside it.
  RestrictLibrarySearch();
  return RunApplication(instance);
}
