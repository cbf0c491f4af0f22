#pragma once
// The single entry for every local rewrite of dictated text: one JSON request in, one JSON
// answer or no result out. No result stands for every refusal and failure; the caller then keeps
// its text. Keeps no state; any number of threads may call it at once.

#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zuvo::core::text_rewrite {

// The correction learner's term swap, behind `contextSwap`: the text with near-identical words
// replaced by terms from the list.
using TermSwap =
    std::function<std::string(std::string_view text, const std::vector<std::string>& terms)>;

// `term_swap` may be empty; `contextSwap` then gives no result.
std::optional<nlohmann::json> run_text_rewrite(const nlohmann::json& request,
                                               const TermSwap& term_swap = {});

// Whether the text holds Chinese, Japanese or Korean script (Thai and others do not count).
bool contains_no_space_script(std::string_view text);

}  // namespace zuvo::core::text_rewrite
