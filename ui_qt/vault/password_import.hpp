#pragma once

class QWidget;

namespace server {
class Engine;
}

namespace desktop {

class ToastManager;

// "Import passwords…": logins from a CSV export of passwords. The chosen file is read, parsed and
// compared with the vault off the GUI thread; the user then sees what an import would do, before
// anything is written, and "Import" saves the new logins in one change. A file that cannot be
// taken is refused with the line and the reason, and nothing is written. Every dialog belongs to
// `window`; the file itself is never copied or kept.
void import_passwords(server::Engine& engine, QWidget& window, ToastManager& toasts);

}  // namespace desktop
