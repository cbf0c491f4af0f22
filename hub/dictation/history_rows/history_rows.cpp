#include "hub/dictation/history_rows/history_rows.h"

#include <nlohmann/json.hpp>

namespace zuvo::hub::dictation {

void write_history_row(std::string& out, const HistoryRow& row) { base::codec::write_json_to(out, row); }

base::codec::CodecResult<HistoryPageAsk> read_history_page_ask(const nlohmann::json& value) {
  return base::codec::read_json_value<HistoryPageAsk>(value);
}

}  // namespace zuvo::hub::dictation
