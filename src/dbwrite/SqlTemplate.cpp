/*
 * Splits a statement once into text pieces and field slots, then rebuilds it per record by
 * concatenation. The constructor copies quoted text and comments verbatim, turns each ":name"
 * whose whole name is a parameter name into a slot, and always ends with one more text piece than
 * slots. Fill joins each piece with its slot's value and appends the last piece.
 */
#include "dbwrite/SqlTemplate.h"

#include "connection/SqlLexer.h"
#include "platform/Exception.h"

namespace tarnwick {

TSqlTemplate::TSqlTemplate(const std::string& statement, const std::vector<std::string>& paramNames)
    : fieldCount_(static_cast<int>(paramNames.size()))
{
    std::string text;
    std::size_t pos = 0;
    while (pos < statement.size()) {
        // A quoted text or comment starting here is copied whole, so a colon inside it never
        // becomes a slot.
        const std::size_t skipped = SkipQuotedOrComment(statement, pos);
        if (skipped != pos) {
            text.append(statement, pos, skipped - pos);
            pos = skipped;
            continue;
        }
        // A colon next to another colon, as in a "::" cast, or a colon that ends the statement
        // stays text.
        const bool placeholder = statement[pos] == ':' && (pos == 0 || statement[pos - 1] != ':')
                                 && pos + 1 < statement.size() && statement[pos + 1] != ':';
        if (placeholder) {
            std::size_t end = pos + 1;
            while (end < statement.size() && IsSqlIdentChar(statement[end]))
                ++end;
            const std::string name = statement.substr(pos + 1, end - pos - 1);
            int field = -1;
            for (std::size_t i = 0; i < paramNames.size() && !name.empty(); ++i) {
                if (paramNames[i] == name) {
                    field = static_cast<int>(i);
                    break;
                }
            }
            // A name matching no parameter, such as ":p_a_0_001" when only "p_a_0" exists, is
            // copied as text one character at a time.
            if (field >= 0) {
                texts_.push_back(std::move(text));
                text.clear();
                slots_.push_back(field);
                pos = end;
                continue;
            }
        }
        text.push_back(statement[pos]);
        ++pos;
    }
    texts_.push_back(std::move(text));
}

std::string TSqlTemplate::Fill(const std::vector<std::string>& values) const
{
    std::size_t size = 0;
    for (const std::string& t : texts_)
        size += t.size();
    for (int field : slots_)
        size += values.at(static_cast<std::size_t>(field)).size();
    std::string out;
    out.reserve(size);
    for (std::size_t k = 0; k < slots_.size(); ++k) {
        out += texts_[k];
        out += values[static_cast<std::size_t>(slots_[k])];
    }
    out += texts_.back();
    return out;
}

void ThrowIncomplete(std::size_t field)
{
    throw Exception("Record is incomplete: field " + std::to_string(field) + " has no value");
}

} // namespace tarnwick
