#include "hub/dictation/my_words/my_words_start.h"

#include "hub/dictation/app_rules/app_rules_service.h"
#include "hub/dictation/my_words/my_words.h"
#include "hub/platform/sign_in/signed_in_session.h"

namespace zuvo::hub::dictation::my_words {

base::Status start_my_words(shell::App& app) {
  static auto* lanes = new app_rules::ClosedAccountLanes;
  MyWordsServices services;
  services.lanes = lanes;
  services.session = [] { return platform::current_session(); };
  services.words_changed = [&app] { (void)app.emit(std::string(kWordsEvent), nullptr); };  // a failed emit is ignored
  if (auto started = start_my_words(std::move(services)); !started) return started;
  app.listen(std::string(platform::kSignInEvent), [](const shell::Event&) { wake_my_words(); });
  return base::ok();
}

}  // namespace zuvo::hub::dictation::my_words
