/*
 * Hands the host's calls to the one EngineCore it owns and adds no state or locking of its own, so
 * thread rules, results and exceptions are the core's.
 */
#include "server/engine/engine.hpp"

#include "server/engine/engine_core.hpp"

namespace server {

// The config carries references, so the credential store, clock and vault I/O must outlive the
// engine. The core loads or creates the device secrets here, before any loop runs.
Engine::Engine(EngineConfig config) : core_(std::make_unique<EngineCore>(std::move(config))) {}

// Defined where EngineCore is a complete type, which unique_ptr needs to delete it.
Engine::~Engine() = default;

Json Engine::engine_info() const {
  return core_->engine_info();
}

void Engine::start_ws_loop() {
  core_->start_ws_loop();
}

// A stop requested before start_ws_loop has published its loop is not remembered, and that loop
// then runs on.
void Engine::on_app_close() {
  core_->on_app_close();
}

MutationOutcome Engine::mutate_vault(const std::string& description, Mutator mutator, bool wait,
                                     double timeout) {
  return core_->mutate_vault(description, std::move(mutator), wait, timeout);
}

void Engine::enable_pairing_mode(const Json& seconds) {
  core_->enable_pairing_mode(seconds);
}

std::string Engine::pairing_blob_b64url() const {
  return core_->pairing_blob_b64url();
}

void Engine::answer_pair_consent(std::uint64_t request_id, bool allow) {
  core_->answer_pair_consent(request_id, allow);
}

bool Engine::trigger_login(const std::string& domain) {
  return core_->trigger_login(domain);
}

void Engine::clear_login_window() {
  core_->clear_login_window();
}

void Engine::capture_review_done(const std::string& fp_key) {
  core_->capture_review_done(fp_key);
}

void Engine::clear_capture_reviews() {
  core_->clear_capture_reviews();
}

bool Engine::vault_has_entry(const std::string& domain, const std::string& username) {
  return core_->vault_has_entry(domain, username);
}

// An empty hook turns reporting off; an event already being delivered finishes with the old hook.
void Engine::set_notify_hook(NotifyHook hook) {
  core_->set_notify_hook(std::move(hook));
}

std::shared_ptr<const corvane::Secrets> Engine::secrets() const {
  return core_->secrets();
}

void Engine::replace_secrets(corvane::Secrets secrets) {
  core_->replace_secrets(std::move(secrets));
}

const std::string& Engine::capture_confirm_ui() const {
  return core_->capture_confirm_ui();
}

bool Engine::extension_ready() const {
  return core_->extension_ready();
}

// Goes back to 0 once the loop has ended.
unsigned short Engine::listening_port() const {
  return core_->listening_port();
}

VaultReading Engine::vault_reading() const {
  return core_->vault_reading();
}

void Engine::replace_vault(std::optional<Json> document) {
  core_->replace_vault(std::move(document));
}

// Without a stored vault key this throws std::logic_error before `before` runs.
void Engine::install_vault(Json document, const std::function<void()>& before) {
  core_->install_vault(std::move(document), before);
}

void Engine::install_account(corvane::Secrets secrets, Json document) {
  core_->install_account(std::move(secrets), std::move(document));
}

void Engine::load_vault_if_absent(const std::function<Json()>& load) {
  core_->load_vault_if_absent(load);
}

}  // namespace server
