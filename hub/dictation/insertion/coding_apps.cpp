#include "hub/dictation/insertion/coding_apps.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/utf.h"
#include "core/dictation/coding_apps/coding_rules.h"
#include "hub/dictation/insertion/insertion_services.h"
#include "hub/platform/stage_log/stage_log.h"

namespace zuvo::hub::dictation::insertion {
namespace {

namespace rules = core::dictation::coding_apps;

constexpr std::size_t kMaxFocusClasses = 16;
constexpr std::size_t kMaxListedNames = 200;
constexpr std::size_t kMaxEditorPanes = 4;
constexpr std::size_t kEditorUnits = 4000;

bool coding_apps_enabled(InsertionServices& services) {
  if (!services.setting_bool) return true;
  return services.setting_bool("codingAppsEnabled").value_or(true);
}

bool is_blank(std::string_view text) {
  return std::ranges::all_of(text, [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

std::size_t count_characters(std::string_view utf8) {
  return static_cast<std::size_t>(
      std::ranges::count_if(utf8, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::vector<Segment> to_segments(const std::vector<rules::InsertionSegment>& segments) {
  std::vector<Segment> out;
  for (const auto& s : segments) {
    if (s.is_tag) {
      out.emplace_back(FileTag{.name = s.name, .typed_prefix = s.query, .trigger = s.leader});
    } else {
      out.emplace_back(TextRun{s.text});
    }
  }
  return out;
}

std::string typed_form(const FileTag& tag) {
  std::string out;
  base::append_utf8(out, tag.trigger);
  return out + tag.name;
}

}  // namespace

std::optional<ElementCondition> control_type_condition(std::span<const std::int32_t> ids) {
  if (ids.empty()) return std::nullopt;
  return [types = std::vector<std::int32_t>(ids.begin(), ids.end())](const os::ElementInfo& e) {
    return std::ranges::find(types, e.control_type) != types.end();
  };
}

std::optional<std::string> target_app_key(const PasteTarget& target) {
  if (target.image_path && !target.image_path->empty()) return target.image_path;
  if (target.image_name && !target.image_name->empty()) return target.image_name;
  return std::nullopt;
}

void probe_coding_app(InsertionServices& services, os::Clock& clock, std::uint64_t take, std::string_view title,
                      std::string_view screen_text) {
  if (!coding_apps_enabled(services)) return;
  const os::SteadyTime t0 = clock.monotonic_now();
  const os::WindowId window = services.desktop.foreground.foreground_window();
  const auto target = foreground_window_process_path(services.desktop.windows, window);
  if (!target) return;
  const auto app_key = target_app_key(*target);
  if (!app_key) return;
  const rules::AppEntry* app = rules::coding_app_lookup(*app_key);
  if (!app) return;
  const os::SteadyTime deadline = t0 + kCodingProbeBudget;
  const auto before_deadline = [&] { return clock.monotonic_now() < deadline; };
  auto& uia = services.desktop.ui_automation;

  // The classes of the focused element and its ancestors.
  std::vector<std::string> focus_classes;
  const auto window_info = services.desktop.windows.window_info(window);
  if (const auto focused = uia.focused_element(); focused && window_info) {
    if (const auto info = uia.element(*focused); info && info->process_id == window_info->process_id) {
      focus_classes.push_back(info->class_name);
      std::optional<os::ElementId> at = uia.parent(*focused);
      while (at && focus_classes.size() < kMaxFocusClasses && before_deadline()) {
        const auto parent = uia.element(*at);
        if (!parent) break;
        focus_classes.push_back(parent->class_name);
        at = uia.parent(*at);
      }
    }
  }

  const auto root = uia.element_from_window(window);
  std::vector<std::string> names;
  if (root && before_deadline()) {
    const std::int32_t types[] = {os::control_type::kTabItem, os::control_type::kTreeItem};
    if (const auto condition = control_type_condition(types)) {
      const auto found = uia.find_all(*root, *condition);
      for (std::size_t i = 0; i < std::min(found.size(), kMaxListedNames); ++i) {
        if (!is_blank(found[i].name)) names.push_back(found[i].name);
      }
    }
  }

  std::string editor_text;
  if (root && before_deadline()) {
    const std::int32_t types[] = {os::control_type::kEdit};
    if (const auto condition = control_type_condition(types)) {
      std::size_t panes = 0;
      for (const os::ElementInfo& edit : uia.find_all(*root, *condition)) {
        if (panes >= kMaxEditorPanes || !before_deadline()) break;
        const std::vector<std::string> one{edit.class_name};
        if (rules::classify_focus_classes(one) != rules::FocusKind::editor) continue;
        const auto content = uia.text_content(edit.id);
        if (!content) continue;
        const std::u16string_view units(content->text);
        editor_text += base::utf16_to_utf8_lossy(units.substr(0, std::min(units.size(), kEditorUnits)));
        editor_text += '\n';
        ++panes;
      }
    }
  }
  const bool all_read = before_deadline();

  std::string probe_text;
  for (const std::string& name : names) {
    probe_text += name;
    probe_text += '\n';
  }
  if (!names.empty()) probe_text.pop_back();
  probe_text += '\n';
  probe_text += screen_text;
  if (!editor_text.empty()) {
    probe_text += '\n';
    probe_text += editor_text;
  }

  rules::CodingProbe probe = rules::build_coding_probe(*app, title, probe_text, focus_classes);
  const std::string summary =
      fmt::format("region {}, {} code names, {} files", rules::region_name(probe.region), probe.code_names.size(),
                  probe.files.size());
  {
    std::lock_guard lock(services.coding_probe.mutex);
    services.coding_probe.value = CodingAppProbe{std::move(probe), take};
  }
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(clock.monotonic_now() - t0).count();
  platform::stage_log_write(
      "coding apps",
      fmt::format("take=g{} read {} tab and tree names, {} focus classes, {} editor characters in {} ms{}: {}", take,
                  names.size(), focus_classes.size(), count_characters(editor_text), ms,
                  all_read ? "" : " (not all read)", summary));
}

void forget_coding_app_probe(InsertionServices& services) {
  std::optional<CodingAppProbe> dropped;
  std::lock_guard lock(services.coding_probe.mutex);
  dropped = std::exchange(services.coding_probe.value, std::nullopt);
}

CodingAppResult apply_coding_app_rewrite(InsertionServices& services, std::uint64_t take,
                                         const std::optional<std::string>& app_key, std::string_view text, bool skip) {
  const CodingAppResult unchanged{.text = std::string(text)};
  if (skip) return unchanged;
  const bool enabled = coding_apps_enabled(services);
  std::optional<CodingAppProbe> probe;
  {
    std::lock_guard lock(services.coding_probe.mutex);
    if (!services.coding_probe.value || services.coding_probe.value->take != take) return unchanged;
    probe = std::exchange(services.coding_probe.value, std::nullopt);
  }
  if (!app_key) return unchanged;
  const rules::AppEntry* app = rules::coding_app_lookup(*app_key);
  if (!app) return unchanged;
  const rules::CodingRewrite rewrite = rules::rewrite_for_coding_app(*app, probe->probe, text, enabled, enabled);
  if (!rewrite.changed) return unchanged;
  CodingAppResult result{.text = rewrite.text, .applied = true};
  if (std::ranges::any_of(rewrite.segments, [](const auto& s) { return s.is_tag; })) {
    result.segments = to_segments(rewrite.segments);
  }
  return result;
}

std::optional<std::vector<Segment>> carry_spacing_into_segments(const CodingAppResult& result,
                                                                std::string_view spaced) {
  if (!result.segments || result.segments->empty()) return std::nullopt;
  std::vector<Segment> segments = *result.segments;
  const std::string_view original = result.text;
  const auto* first_run = std::get_if<TextRun>(&segments.front());
  const auto* first_tag = std::get_if<FileTag>(&segments.front());
  const std::size_t k = first_run ? first_run->text.size() : typed_form(*first_tag).size();
  if (!(first_run && k == 0)) {
    if (k > original.size()) return std::nullopt;
    if (k < original.size() && (static_cast<unsigned char>(original[k]) & 0xC0) == 0x80) return std::nullopt;
  }
  if (k > original.size()) return std::nullopt;
  const std::string_view rest = original.substr(k);
  if (spaced.size() < rest.size() || !spaced.ends_with(rest)) return std::nullopt;
  const std::size_t g = spaced.size() - rest.size();
  if (first_run) {
    std::get<TextRun>(segments.front()).text = std::string(spaced.substr(0, g));
    return segments;
  }
  const std::string typed = typed_form(*first_tag);
  const std::size_t h = typed.size();
  if (g < h || spaced.substr(g - h, h) != typed) return std::nullopt;
  if (g > h) segments.insert(segments.begin(), TextRun{std::string(spaced.substr(0, g - h))});
  return segments;
}

}  // namespace zuvo::hub::dictation::insertion
