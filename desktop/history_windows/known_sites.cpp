#include "desktop/history_windows/known_sites.h"

#include <array>

#include "base/utf.h"
#include "desktop/app_rules_windows/app_identity.h"

namespace zuvo::desktop::history_windows {

namespace {

using namespace std::string_view_literals;

constexpr std::array<std::string_view, 1> h0{"chat.google.com"sv};
constexpr std::array<std::string_view, 1> h1{"mail.google.com"sv};
constexpr std::array<std::string_view, 1> s1{"gmail.com"sv};
constexpr std::array<std::string_view, 1> h2{"docs.google.com"sv};
constexpr std::array<std::string_view, 1> h3{"sheets.google.com"sv};
constexpr std::array<std::string_view, 1> h4{"slides.google.com"sv};
constexpr std::array<std::string_view, 1> h5{"forms.google.com"sv};
constexpr std::array<std::string_view, 1> h6{"drive.google.com"sv};
constexpr std::array<std::string_view, 1> h7{"calendar.google.com"sv};
constexpr std::array<std::string_view, 1> h8{"meet.google.com"sv};
constexpr std::array<std::string_view, 1> h9{"keep.google.com"sv};
constexpr std::array<std::string_view, 1> h10{"gemini.google.com"sv};
constexpr std::array<std::string_view, 1> s11{"google.com"sv};
constexpr std::array<std::string_view, 1> h12{"youtu.be"sv};
constexpr std::array<std::string_view, 1> s12{"youtube.com"sv};
constexpr std::array<std::string_view, 3> h13{"outlook.live.com"sv, "outlook.office.com"sv, "outlook.office365.com"sv};
constexpr std::array<std::string_view, 1> s13{"outlook.com"sv};
constexpr std::array<std::string_view, 2> h14{"teams.microsoft.com"sv, "teams.live.com"sv};
constexpr std::array<std::string_view, 1> h15{"copilot.microsoft.com"sv};
constexpr std::array<std::string_view, 1> h16{"onedrive.live.com"sv};
constexpr std::array<std::string_view, 1> s16{"onedrive.com"sv};
constexpr std::array<std::string_view, 1> s17{"linkedin.com"sv};
constexpr std::array<std::string_view, 2> s18{"chatgpt.com"sv, "chat.openai.com"sv};
constexpr std::array<std::string_view, 1> s19{"claude.ai"sv};
constexpr std::array<std::string_view, 1> s20{"perplexity.ai"sv};
constexpr std::array<std::string_view, 1> s21{"slack.com"sv};
constexpr std::array<std::string_view, 1> s22{"discord.com"sv};
constexpr std::array<std::string_view, 1> s23{"whatsapp.com"sv};
constexpr std::array<std::string_view, 1> s24{"telegram.org"sv};
constexpr std::array<std::string_view, 1> s25{"messenger.com"sv};
constexpr std::array<std::string_view, 1> s26{"facebook.com"sv};
constexpr std::array<std::string_view, 1> s27{"instagram.com"sv};
constexpr std::array<std::string_view, 2> s28{"x.com"sv, "twitter.com"sv};
constexpr std::array<std::string_view, 1> s29{"reddit.com"sv};
constexpr std::array<std::string_view, 1> s30{"zoom.us"sv};
constexpr std::array<std::string_view, 2> s31{"notion.so"sv, "notion.site"sv};
constexpr std::array<std::string_view, 1> s32{"linear.app"sv};
constexpr std::array<std::string_view, 1> s33{"github.com"sv};
constexpr std::array<std::string_view, 1> s34{"gitlab.com"sv};
constexpr std::array<std::string_view, 1> s35{"bitbucket.org"sv};
constexpr std::array<std::string_view, 1> s36{"atlassian.net"sv};
constexpr std::array<std::string_view, 1> s37{"jira.com"sv};
constexpr std::array<std::string_view, 1> s38{"trello.com"sv};
constexpr std::array<std::string_view, 1> s39{"asana.com"sv};
constexpr std::array<std::string_view, 1> s40{"monday.com"sv};
constexpr std::array<std::string_view, 1> s41{"clickup.com"sv};
constexpr std::array<std::string_view, 1> s42{"basecamp.com"sv};
constexpr std::array<std::string_view, 1> s43{"todoist.com"sv};
constexpr std::array<std::string_view, 1> s44{"airtable.com"sv};
constexpr std::array<std::string_view, 1> s45{"coda.io"sv};
constexpr std::array<std::string_view, 1> s46{"figma.com"sv};
constexpr std::array<std::string_view, 1> s47{"miro.com"sv};
constexpr std::array<std::string_view, 1> s48{"canva.com"sv};
constexpr std::array<std::string_view, 1> s49{"webflow.com"sv};
constexpr std::array<std::string_view, 1> s50{"dropbox.com"sv};
constexpr std::array<std::string_view, 1> s51{"box.com"sv};
constexpr std::array<std::string_view, 1> s52{"calendly.com"sv};
constexpr std::array<std::string_view, 2> s53{"salesforce.com"sv, "force.com"sv};
constexpr std::array<std::string_view, 1> s54{"hubspot.com"sv};
constexpr std::array<std::string_view, 1> s55{"pipedrive.com"sv};
constexpr std::array<std::string_view, 1> s56{"attio.com"sv};
constexpr std::array<std::string_view, 1> s57{"intercom.com"sv};
constexpr std::array<std::string_view, 1> s58{"zendesk.com"sv};
constexpr std::array<std::string_view, 1> s59{"freshdesk.com"sv};
constexpr std::array<std::string_view, 2> s60{"frontapp.com"sv, "front.com"sv};
constexpr std::array<std::string_view, 2> s61{"shopify.com"sv, "myshopify.com"sv};
constexpr std::array<std::string_view, 1> s62{"stripe.com"sv};
constexpr std::array<std::string_view, 1> s63{"vercel.com"sv};
constexpr std::array<std::string_view, 1> s64{"sentry.io"sv};

const std::array<KnownSite, 65> kSites{{
    {"google-chat", "Google Chat", h0, {}},
    {"gmail", "Gmail", h1, s1},
    {"google-docs", "Google Docs", h2, {}},
    {"google-sheets", "Google Sheets", h3, {}},
    {"google-slides", "Google Slides", h4, {}},
    {"google-forms", "Google Forms", h5, {}},
    {"google-drive", "Google Drive", h6, {}},
    {"google-calendar", "Google Calendar", h7, {}},
    {"google-meet", "Google Meet", h8, {}},
    {"google-keep", "Google Keep", h9, {}},
    {"gemini", "Gemini", h10, {}},
    {"google", "Google", {}, s11},
    {"youtube", "YouTube", h12, s12},
    {"outlook", "Outlook", h13, s13},
    {"microsoft-teams", "Microsoft Teams", h14, {}},
    {"copilot", "Microsoft Copilot", h15, {}},
    {"onedrive", "OneDrive", h16, s16},
    {"linkedin", "LinkedIn", {}, s17},
    {"chatgpt", "ChatGPT", {}, s18},
    {"claude", "Claude", {}, s19},
    {"perplexity", "Perplexity", {}, s20},
    {"slack", "Slack", {}, s21},
    {"discord", "Discord", {}, s22},
    {"whatsapp", "WhatsApp", {}, s23},
    {"telegram", "Telegram", {}, s24},
    {"messenger", "Messenger", {}, s25},
    {"facebook", "Facebook", {}, s26},
    {"instagram", "Instagram", {}, s27},
    {"x", "X", {}, s28},
    {"reddit", "Reddit", {}, s29},
    {"zoom", "Zoom", {}, s30},
    {"notion", "Notion", {}, s31},
    {"linear", "Linear", {}, s32},
    {"github", "GitHub", {}, s33},
    {"gitlab", "GitLab", {}, s34},
    {"bitbucket", "Bitbucket", {}, s35},
    {"confluence", "Confluence", {}, s36},
    {"jira", "Jira", {}, s37},
    {"trello", "Trello", {}, s38},
    {"asana", "Asana", {}, s39},
    {"monday", "monday.com", {}, s40},
    {"clickup", "ClickUp", {}, s41},
    {"basecamp", "Basecamp", {}, s42},
    {"todoist", "Todoist", {}, s43},
    {"airtable", "Airtable", {}, s44},
    {"coda", "Coda", {}, s45},
    {"figma", "Figma", {}, s46},
    {"miro", "Miro", {}, s47},
    {"canva", "Canva", {}, s48},
    {"webflow", "Webflow", {}, s49},
    {"dropbox", "Dropbox", {}, s50},
    {"box", "Box", {}, s51},
    {"calendly", "Calendly", {}, s52},
    {"salesforce", "Salesforce", {}, s53},
    {"hubspot", "HubSpot", {}, s54},
    {"pipedrive", "Pipedrive", {}, s55},
    {"attio", "Attio", {}, s56},
    {"intercom", "Intercom", {}, s57},
    {"zendesk", "Zendesk", {}, s58},
    {"freshdesk", "Freshdesk", {}, s59},
    {"front", "Front", {}, s60},
    {"shopify", "Shopify", {}, s61},
    {"stripe", "Stripe", {}, s62},
    {"vercel", "Vercel", {}, s63},
    {"sentry", "Sentry", {}, s64},
}};


}  // namespace

std::span<const KnownSite> known_sites() { return kSites; }

const KnownSite* known_site_for_host(std::string_view host) {
  for (const KnownSite& site : kSites) {
    for (std::string_view exact : site.hosts)
      if (host == exact) return &site;
    for (std::string_view suffix : site.suffixes) {
      if (host == suffix) return &site;
      if (host.size() > suffix.size() && host.ends_with(suffix) && host[host.size() - suffix.size() - 1] == '.')
        return &site;
    }
  }
  return nullptr;
}

const KnownSite* known_site_by_id(std::string_view id) {
  for (const KnownSite& site : kSites)
    if (site.id == id) return &site;
  return nullptr;
}

std::optional<std::string_view> known_app_name(std::string_view exe_base_name) {
  return app_rules_windows::known_app_name(exe_base_name);
}

}  // namespace zuvo::desktop::history_windows
