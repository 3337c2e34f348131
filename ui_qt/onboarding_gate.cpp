/*
 * Looks for a vault key in the engine's secrets record and lets start-up go on if there is one;
 * otherwise it shows a single notice and answers false, changing nothing itself.
 */
#include "ui_qt/onboarding_gate.hpp"

#include <QMessageBox>

#include "server/engine.hpp"

namespace desktop {

bool _run_onboarding_if_needed(server::Engine& engine, QWidget* parent) {
  if (engine.secrets()->vault_key) return true;
  QMessageBox::information(parent, QStringLiteral("Talvane"),
                           QStringLiteral("This device has no vault key yet, and setting up a new "
                                          "vault or importing one with its recovery phrase is "
                                          "not available in this build yet.\n\nTalvane will now "
                                          "close without changing anything."));
  return false;
}

}  // namespace desktop
