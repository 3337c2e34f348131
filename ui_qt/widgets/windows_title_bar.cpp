/*
 * Colours the native title bar by sending a list of attributes to the desktop window manager. Both
 * public setters go through apply, which finds the system function at run time and sends the list
 * from title_bar_attributes; the two variants differ only in the border colour.
 */
#include "ui_qt/widgets/windows_title_bar.hpp"

#include <QWidget>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace desktop {
namespace {

constexpr std::uint32_t DWMWA_USE_IMMERSIVE_DARK_MODE = 20;
constexpr std::uint32_t DWMWA_USE_IMMERSIVE_DARK_MODE_OLD = 19;
constexpr std::uint32_t DWMWA_CAPTION_COLOR = 35;
constexpr std::uint32_t DWMWA_BORDER_COLOR = 34;
constexpr std::uint32_t DWMWA_TEXT_COLOR = 36;

// Red sits in the lowest byte, as in a Windows COLORREF: (10, 12, 18) gives 10 + 3072 + 1179648 =
// 1182730. Each part must be at most 255, or it spills into the next.
constexpr std::uint32_t colorref(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
  return red + green * 256 + blue * 65536;
}

void apply(QWidget& window, bool exact) {
#if defined(_WIN32)
  // winId() creates the native window if the widget has none yet.
  const HWND handle = reinterpret_cast<HWND>(window.winId());
  if (handle == nullptr) return;
  HMODULE dwm = LoadLibraryW(L"dwmapi.dll");
  if (dwm == nullptr) return;
  using SetAttribute = HRESULT(WINAPI*)(HWND, DWORD, LPCVOID, DWORD);
  const auto set_attribute =
      reinterpret_cast<SetAttribute>(GetProcAddress(dwm, "DwmSetWindowAttribute"));
  if (set_attribute != nullptr) {
    for (const TitleBarAttribute& item : title_bar_attributes(exact)) {
      // The call takes the value's address and size, so it is copied into a real DWORD first.
      const DWORD value = item.value;
      set_attribute(handle, item.attribute, &value, sizeof value);
    }
  }
  // Released only after the last call, since the function pointer belongs to this library.
  FreeLibrary(dwm);
#else
  (void)window;
  (void)exact;
#endif
}

}  // namespace

std::vector<TitleBarAttribute> title_bar_attributes(bool exact) {
  return {
      {DWMWA_USE_IMMERSIVE_DARK_MODE, 1},
      {DWMWA_USE_IMMERSIVE_DARK_MODE_OLD, 1},
      {DWMWA_CAPTION_COLOR, colorref(10, 12, 18)},
      {DWMWA_BORDER_COLOR, exact ? colorref(22, 34, 66) : colorref(10, 12, 18)},
      {DWMWA_TEXT_COLOR, colorref(230, 235, 245)},
  };
}

void _win_try_set_titlebar_dark(QWidget& window) {
  apply(window, false);
}

void _win_try_set_titlebar_exact(QWidget& window) {
  apply(window, true);
}

}  // namespace desktop
