#include "platform/notification_area.hpp"

#include <array>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <streambuf>
#include <thread>

#include "base/file_path.hpp"
#include "platform/platform.hpp"
#include "platform/windows/process_events.hpp"
#include "platform/windows/wide_text.hpp"

// After the driver's headers, whose Windows constants the SDK's macros would replace.
#include <windows.h>
// After <windows.h>, which they need.
#include <shellapi.h>

namespace plectrel {
namespace {

constexpr const wchar_t* kWindowClass = L"plectrel-notification-area";
constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const wchar_t* kRunValue = L"plectrel";
constexpr UINT kIconMessage = WM_APP + 1;  // the icon's mouse events
constexpr UINT kDriverEnded = WM_APP + 2;  // the driver's thread has ended
constexpr UINT kLookChanged = WM_APP + 3;  // the driver's state changed: the icon is drawn anew
constexpr UINT kIconId = 1;
constexpr int kIconResource = 1;  // the programs' icon (resources/plectrel.rc.in)
// The icon's pictures (resources/tray_icons.rc.in): from this number on, two per TrayPicture
// in its order, the second with the NUM latch's mark.
constexpr int kFirstPictureResource = 2;
constexpr std::size_t kPictureCount = 8;

enum MenuItem : UINT {
  kReload = 1,
  kEditKeymap,
  kShowChart,
  kShowLog,
  kStartAtLogOn,
  kQuit,
  kPauseTyping,
};

// The log file grows to this size; then it starts again, the earlier part kept as
// plectrel.log.old, so that a driver that runs for months takes no more than twice this.
constexpr std::streamoff kLargestLog = 1 << 20;
// What the dialogs show of this run's messages: the last part, when there are more.
constexpr std::size_t kMostShown = 16 * 1024;

// The log: each message appended to the file at once, and this run's messages kept for the
// dialogs. Written by the driver's thread; read by the dialogs, on either thread.
class LogBuffer final : public std::streambuf {
 public:
  explicit LogBuffer(std::filesystem::path path) : path_(std::move(path)) {
    std::error_code ignored;
    std::filesystem::create_directories(path_.parent_path(), ignored);
    open();
  }

  std::string this_run() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return run_.size() <= kMostShown ? run_ : "...\n" + run_.substr(run_.size() - kMostShown);
  }

  const std::filesystem::path& path() const { return path_; }

 protected:
  int overflow(int c) override {
    if (c == traits_type::eof()) return 0;
    const char byte = traits_type::to_char_type(c);
    xsputn(&byte, 1);
    return c;
  }

  std::streamsize xsputn(const char* text, std::streamsize count) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    run_.append(text, static_cast<std::size_t>(count));
    if (run_.size() > 2 * kMostShown) run_.erase(0, run_.size() - kMostShown);
    for (std::streamsize i = 0; i < count; ++i) {
      // Windows line ends, for Notepad.
      if (text[i] == '\n') file_.put('\r');
      file_.put(text[i]);
    }
    file_.flush();
    if (file_.tellp() > kLargestLog) start_again();
    return count;
  }

 private:
  void open() { file_.open(path_, std::ios::binary | std::ios::app); }

  void start_again() {
    file_.close();
    std::error_code ignored;
    std::filesystem::path old = path_;
    old += ".old";
    std::filesystem::rename(path_, old, ignored);
    open();
  }

  std::filesystem::path path_;
  std::ofstream file_;
  std::string run_;
  mutable std::mutex mutex_;
};

std::filesystem::path log_path() {
  const std::string folder = state_directory();
  return file_path((folder.empty() ? std::string(".") : folder) + "\\plectrel.log");
}

void show_dialog(const std::wstring& title, const std::string& text, UINT icon) {
  MessageBoxW(nullptr, wide_text(text).c_str(), title.c_str(), icon | MB_OK | MB_SETFOREGROUND);
}

std::wstring own_path() {
  wchar_t path[MAX_PATH * 4];
  const DWORD length = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
  return std::wstring(path, length);
}

// Start at log-on, for this user only: a value of the user's Run key, which starts the
// notification-area program and lets it wait for the keyboard.
std::wstring log_on_command() {
  return L"\"" + own_path() + L"\" --wait";
}

bool starts_at_log_on() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
    return false;
  }
  const bool found =
      RegQueryValueExW(key, kRunValue, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  RegCloseKey(key);
  return found;
}

void set_start_at_log_on(bool start) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    return;
  }
  if (start) {
    const std::wstring command = log_on_command();
    RegSetValueExW(key, kRunValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                   static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
  } else {
    RegDeleteValueW(key, kRunValue);
  }
  RegCloseKey(key);
}

void open_in_editor(const std::string& path) {
  const std::wstring quoted = L"\"" + wide_text(path) + L"\"";
  ShellExecuteW(nullptr, L"open", L"notepad.exe", quoted.c_str(), nullptr, SW_SHOWNORMAL);
}

// What the window procedure needs; given to the window at its creation.
struct TrayState {
  const NotificationAreaProgram* program = nullptr;
  LogBuffer* log = nullptr;
  NOTIFYICONDATAW icon{};
  std::array<HICON, kPictureCount> pictures{};  // null where one could not be loaded
  HICON fallback_picture = nullptr;             // the programs' own icon, shared
  TypingState typing = TypingState::Typing;
  int status = 0;
};

void load_pictures(TrayState& state, HINSTANCE instance) {
  const int width = GetSystemMetrics(SM_CXSMICON);
  const int height = GetSystemMetrics(SM_CYSMICON);
  const auto load = [&](int resource, UINT flags) {
    return static_cast<HICON>(
        LoadImageW(instance, MAKEINTRESOURCEW(resource), IMAGE_ICON, width, height, flags));
  };
  // Shared, as the system's own is: neither is destroyed.
  state.fallback_picture = load(kIconResource, LR_SHARED);
  if (state.fallback_picture == nullptr) {
    state.fallback_picture = LoadIconW(nullptr, MAKEINTRESOURCEW(32512));  // IDI_APPLICATION
  }
  for (std::size_t i = 0; i < kPictureCount; ++i) {
    state.pictures[i] = load(kFirstPictureResource + static_cast<int>(i), 0);
  }
}

void destroy_pictures(TrayState& state) {
  for (HICON& picture : state.pictures) {
    if (picture != nullptr) DestroyIcon(picture);
    picture = nullptr;
  }
}

HICON picture_of(const TrayState& state, const TrayLook& look) {
  const std::size_t index = static_cast<std::size_t>(look.picture) * 2 + (look.num_latch ? 1 : 0);
  const HICON picture = index < kPictureCount ? state.pictures[index] : nullptr;
  return picture != nullptr ? picture : state.fallback_picture;
}

void set_tooltip(NOTIFYICONDATAW& icon, const std::string& text) {
  // lstrcpynW cuts what does not fit and ends the text in the field.
  lstrcpynW(icon.szTip, wide_text(text).c_str(), static_cast<int>(std::size(icon.szTip)));
}

// The picture and tooltip of the driver's state now, into the icon's data.
void take_look(TrayState& state) {
  if (!state.program->look) return;
  const TrayLook look = state.program->look(state.typing);
  state.icon.hIcon = picture_of(state, look);
  set_tooltip(state.icon, look.tooltip);
}

void show_look(TrayState& state) {
  take_look(state);
  Shell_NotifyIconW(NIM_MODIFY, &state.icon);
}

void show_menu(HWND window, const TrayState& state) {
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, kReload, L"&Reload keymap");
  AppendMenuW(menu, MF_STRING, kEditKeymap, L"&Edit keymap");
  AppendMenuW(menu, MF_STRING, kShowChart, L"Show &chart");
  AppendMenuW(menu, MF_STRING, kShowLog, L"Show &log");
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING | (state.typing == TypingState::Paused ? MF_CHECKED : MF_UNCHECKED),
              kPauseTyping, L"&Pause typing");
  AppendMenuW(menu, MF_STRING | (starts_at_log_on() ? MF_CHECKED : MF_UNCHECKED), kStartAtLogOn,
              L"&Start at log-on");
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, kQuit, L"&Quit");
  SetMenuDefaultItem(menu, kShowLog, FALSE);
  POINT at{};
  GetCursorPos(&at);
  // The menu closes when the user clicks elsewhere only if the window is in the foreground.
  SetForegroundWindow(window);
  TrackPopupMenu(menu, TPM_RIGHTBUTTON, at.x, at.y, 0, window, nullptr);
  PostMessageW(window, WM_NULL, 0, 0);
  DestroyMenu(menu);
}

// The chart of the keymaps as they are now, in the user's temporary folder, opened by the
// program that opens SVG files (a web browser).
void show_chart(TrayState& state) {
  wchar_t folder[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH) return;
  const std::string path = utf8_text(std::wstring_view(folder, length)) + "plectrel-chart.svg";
  std::ostream log(state.log);
  if (!state.program->write_chart || !state.program->write_chart(path, log)) {
    show_dialog(L"plectrel: no chart", state.log->this_run(), MB_ICONERROR);
    return;
  }
  ShellExecuteW(nullptr, L"open", wide_text(path).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

// Typing paused or resumed the way the other requests reach the driver; the check mark and the
// icon follow once the driver has been told.
void toggle_pause(TrayState& state) {
  const bool pause = state.typing == TypingState::Typing;
  if (ask_session_driver(pause ? SessionRequest::Pause : SessionRequest::Resume) !=
      SessionRequestOutcome::Done) {
    return;
  }
  state.typing = pause ? TypingState::Paused : TypingState::Typing;
  show_look(state);
}

void on_command(UINT item, TrayState& state) {
  switch (item) {
    case kReload:
      ask_session_driver(SessionRequest::Reload);
      break;
    case kEditKeymap:
      open_in_editor(state.program->keymap_path);
      break;
    case kShowChart:
      show_chart(state);
      break;
    case kShowLog:
      open_in_editor(utf8_path(state.log->path()));
      break;
    case kStartAtLogOn:
      set_start_at_log_on(!starts_at_log_on());
      break;
    case kPauseTyping:
      toggle_pause(state);
      break;
    case kQuit:
      // The same way as plectrel --quit; the window goes once the driver has ended.
      std::thread([] { ask_session_driver(SessionRequest::Quit); }).detach();
      break;
    default:
      break;
  }
}

LRESULT CALLBACK tray_window(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* state = reinterpret_cast<TrayState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case kIconMessage:
      if (state != nullptr && (LOWORD(lparam) == WM_RBUTTONUP || LOWORD(lparam) == WM_LBUTTONUP ||
                               LOWORD(lparam) == WM_CONTEXTMENU)) {
        show_menu(window, *state);
      }
      return 0;
    case WM_COMMAND:
      if (state != nullptr) on_command(LOWORD(wparam), *state);
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_ENDSESSION:
      // Log-off or shut-down: Windows may end the process once this is answered, so the driver
      // lets go of what it holds first.
      if (wparam != FALSE) stop_the_driver(AwaitCleanUp::Yes);
      return 0;
    case kDriverEnded:
      DestroyWindow(window);
      return 0;
    case kLookChanged:
      if (state != nullptr) show_look(*state);
      return 0;
    case WM_DESTROY:
      if (state != nullptr) Shell_NotifyIconW(NIM_DELETE, &state->icon);
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

}  // namespace

int run_in_notification_area(const NotificationAreaProgram& program) {
  LogBuffer log_buffer(log_path());
  std::ostream log(&log_buffer);
  TrayState state;
  state.program = &program;
  state.log = &log_buffer;

  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = tray_window;
  window_class.hInstance = instance;
  window_class.lpszClassName = kWindowClass;
  RegisterClassW(&window_class);
  // Never shown: it takes the icon's messages, and other programs (a test) can find it.
  HWND window = CreateWindowExW(0, kWindowClass, L"plectrel", WS_OVERLAPPED, 0, 0, 0, 0, nullptr,
                                nullptr, instance, &state);

  load_pictures(state, instance);
  NOTIFYICONDATAW& icon = state.icon;
  icon.cbSize = sizeof icon;
  icon.hWnd = window;
  icon.uID = kIconId;
  icon.uFlags = NIF_ICON | NIF_MESSAGE | NIF_TIP;
  icon.uCallbackMessage = kIconMessage;
  icon.hIcon = state.fallback_picture;
  set_tooltip(icon, "plectrel " PLECTREL_VERSION);
  take_look(state);
  if (window != nullptr) Shell_NotifyIconW(NIM_ADD, &icon);

  int driver_status = 1;
  TrayDriverCalls calls;
  calls.alert = [&] { show_dialog(L"Plectrel not detected", log_buffer.this_run(), MB_ICONERROR); };
  calls.look_changed = [window] {
    if (window != nullptr) PostMessageW(window, kLookChanged, 0, 0);
  };
  std::thread driver([&] {
    const int status = program.run_driver(log, calls);
    log.flush();
    driver_status = status;
    if (window != nullptr) PostMessageW(window, kDriverEnded, 0, 0);
  });
  if (window != nullptr) {
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  driver.join();
  state.status = driver_status;
  // The reasons stay readable after the driver has gone: which ports were tried and why each
  // failed, which keymap lines were rejected, or that another copy runs.
  if (state.status != 0) {
    show_dialog(L"plectrel stopped", log_buffer.this_run(), MB_ICONERROR);
  }
  destroy_pictures(state);
  return state.status;
}

}  // namespace plectrel
