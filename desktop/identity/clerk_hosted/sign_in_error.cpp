#include "desktop/identity/clerk_hosted/sign_in_error.h"

namespace zuvo::desktop::identity {

std::string_view refusal_name(SignInRefusal refusal) {
  switch (refusal) {
    case SignInRefusal::finishing: return "finishing";
    case SignInRefusal::signed_in: return "signed_in";
    case SignInRefusal::superseded: return "superseded";
    case SignInRefusal::no_match: return "no_match";
    case SignInRefusal::storage: return "storage";
    case SignInRefusal::other_account: return "other_account";
  }
  return "no_match";
}

}  // namespace zuvo::desktop::identity
