/*
 * Lets tests act on windows of another process: sending or posting button clicks, reading check
 * states and child texts, finding dialogs, selecting a folder in a shell folder browser and
 * capturing windows from the screen. Dialog search walks top-level windows with EnumWindows,
 * passing a search struct through LPARAM and filtering by process, visibility, dialog class and,
 * optionally, child text. Folder selection waits until the browser shows a filled tree, then
 * writes the path into the browser's process so the message can carry a pointer it can read.
 */
#include "support/remote_window.h"

#include <commctrl.h>
#include <shlobj.h>

#include "framework/handle.h"
#include "support/ui_test_support.h"

namespace {

// Passed to MatchDialog through LPARAM; `found` receives the first match.
struct DialogSearch {
  DWORD processId;
  HWND except;
  const std::string* text;
  HWND found;
};

struct ChildTextSearch {
  const std::string* text;
  bool found;
};

// Returning FALSE stops the enumeration at the first child whose text contains the wanted text.
BOOL CALLBACK MatchChildText(HWND child, LPARAM parameter) {
  auto* search = reinterpret_cast<ChildTextSearch*>(parameter);
  if (WindowText(child).find(*search->text) != std::string::npos) {
    search->found = true;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK MatchDialog(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<DialogSearch*>(parameter);
  DWORD owner = 0;
  ::GetWindowThreadProcessId(window, &owner);
  // A processId of 0 accepts windows of any process; hidden windows and `except` are skipped.
  if ((search->processId != 0 && owner != search->processId) || window == search->except || !::IsWindowVisible(window)) return TRUE;
  char className[32] = {};
  ::GetClassNameA(window, className, sizeof className);
  if (std::string(className) != "#32770") return TRUE;
  // An empty text accepts the dialog without looking at its children.
  if (!search->text->empty()) {
    ChildTextSearch text{search->text, false};
    ::EnumChildWindows(window, &MatchChildText, reinterpret_cast<LPARAM>(&text));
    if (!text.found) return TRUE;
  }
  search->found = window;
  return FALSE;
}

// One line per child, class, control id and text, e.g. Button 1: "OK".
BOOL CALLBACK CollectText(HWND child, LPARAM parameter) {
  auto* texts = reinterpret_cast<std::string*>(parameter);
  char className[64] = {};
  ::GetClassNameA(child, className, sizeof className);
  *texts += std::string(className) + " " + std::to_string(::GetDlgCtrlID(child)) + ": \"" + WindowText(child) + "\"\n";
  return TRUE;
}

// The low word carries the control id and the high word BN_CLICKED, the form a button's own
// notification takes.
WPARAM ClickParameter(int id) { return MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED); }

BOOL CALLBACK FindFilledTree(HWND child, LPARAM parameter) {
  char className[32] = {};
  ::GetClassNameA(child, className, sizeof className);
  if (std::string(className) != WC_TREEVIEWA) return TRUE;
  DWORD_PTR count = 0;
  // A tree that does not answer within a second, or has no items yet, is passed over.
  if (!::SendMessageTimeoutA(child, TVM_GETCOUNT, 0, 0, SMTO_NORMAL, 1000, &count) || count == 0) return TRUE;
  *reinterpret_cast<bool*>(parameter) = true;
  return FALSE;
}

// The browser takes a selection only once it shows its filled folder tree; a selection sent
// earlier is overwritten by its own start at the desktop.
bool WaitForBrowserReady(HWND browser) {
  return WaitUntil(
      [&] {
        bool filled = false;
        if (::IsWindowVisible(browser)) ::EnumChildWindows(browser, &FindFilledTree, reinterpret_cast<LPARAM>(&filled));
        return filled;
      },
      10000);
}

}  // namespace

// Returns false when the dialog has no such control, or when the handler is still running at the
// time-out.
bool SendClick(HWND dialog, int id, DWORD timeoutMs) {
  HWND control = ::GetDlgItem(dialog, id);
  if (!control) return false;
  DWORD_PTR ignored = 0;
  return ::SendMessageTimeoutA(dialog, WM_COMMAND, ClickParameter(id), reinterpret_cast<LPARAM>(control),
                               SMTO_NORMAL, timeoutMs, &ignored) != 0;
}

bool PostClick(HWND dialog, int id) {
  HWND control = ::GetDlgItem(dialog, id);
  return control && ::PostMessageA(dialog, WM_COMMAND, ClickParameter(id), reinterpret_cast<LPARAM>(control));
}

bool IsControlVisible(HWND dialog, int id) {
  HWND control = ::GetDlgItem(dialog, id);
  return control && ::IsWindowVisible(control);
}

int ClientHeight(HWND window) {
  RECT r{};
  ::GetClientRect(window, &r);
  return r.bottom - r.top;
}

int CheckState(HWND dialog, int id) {
  DWORD_PTR state = 0;
  // Any failed or timed-out query gives -1.
  if (!::SendMessageTimeoutA(::GetDlgItem(dialog, id), BM_GETCHECK, 0, 0, SMTO_NORMAL, 5000, &state)) return -1;
  return static_cast<int>(state);
}

HWND FindOtherDialog(DWORD processId, HWND except, const std::string& containedText) {
  DialogSearch search{processId, except, &containedText, nullptr};
  ::EnumWindows(&MatchDialog, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::string ChildTexts(HWND window) {
  std::string texts;
  ::EnumChildWindows(window, &CollectText, reinterpret_cast<LPARAM>(&texts));
  return texts;
}

bool SelectBrowserFolder(HWND browser, const std::string& path) {
  if (!WaitForBrowserReady(browser)) return false;
  DWORD processId = 0;
  ::GetWindowThreadProcessId(browser, &processId);
  UniqueKernelHandle process(::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, processId));
  if (!process) return false;
  // One more byte for the terminating null.
  const SIZE_T size = path.size() + 1;
  void* remote = ::VirtualAllocEx(process.get(), nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  bool selected = false;
  if (remote) {
    SIZE_T written = 0;
    DWORD_PTR ignored = 0;
    auto select = [&] {
      // With wParam TRUE the browser takes lParam as a path string, read in its own process, hence
      // the remote copy.
      return ::SendMessageTimeoutA(browser, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(remote), SMTO_NORMAL,
                                   10000, &ignored) != 0;
    };
    // A short write counts as failure, and the selection is sent only after the whole path is in
    // place.
    selected = ::WriteProcessMemory(process.get(), remote, path.c_str(), size, &written) && written == size && select();
    // Once more after a moment: a start-up selection of the browser's own that was still queued
    // would otherwise win.
    if (selected) {
      // A condition that is never true turns WaitUntil into a 300 ms pause.
      WaitUntil([] { return false; }, 300);
      selected = select();
    }
    ::VirtualFreeEx(process.get(), remote, 0, MEM_RELEASE);
  }
  return selected;
}

ScreenCapture CaptureWindow(HWND window, const std::string& name) {
  RECT r{};
  ::GetWindowRect(window, &r);
  // The rectangle includes the frame and is taken from the screen, so anything covering the window
  // shows in the capture.
  ScreenCapture capture = CaptureScreen(r.left, r.top, r.right - r.left, r.bottom - r.top);
  // Without a name, nothing is written to disk.
  if (name.empty()) return capture;
  const std::string folder = BinaryDir() + "\\screenshots";
  ::CreateDirectoryA(folder.c_str(), nullptr);
  capture.SaveBmp(folder + "\\" + name + ".bmp");
  return capture;
}
