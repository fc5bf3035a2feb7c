#pragma once
// A statement with one slot per placeholder, split once when the statement is
// built. Each record fills the slots afresh, so a value can never be taken for
// SQL text or for another field's placeholder, and nothing of an abandoned
// record reaches the next one.
#include <cstddef>
#include <string>
#include <vector>

namespace tarnwick {

class TSqlTemplate {
public:
    TSqlTemplate() = default;
    // Every ":name" outside quoted text and comments whose whole name is one of
    // paramNames becomes the slot of that field index (":p_a_0" never matches
    // inside ":p_a_0_001").
    TSqlTemplate(const std::string& statement, const std::vector<std::string>& paramNames);

    int FieldCount() const { return fieldCount_; }
    // The statement with slot k holding values[field of slot k].
    std::string Fill(const std::vector<std::string>& values) const;

private:
    std::vector<std::string> texts_;   // one more than slots_
    std::vector<int> slots_;
    int fieldCount_ = 0;
};

[[noreturn]] void ThrowIncomplete(std::size_t field);

// The values of the record being built: StartRecord forgets everything, each
// field is set once, and Values refuses a record with a field left unset, so an
// abandoned record never lends its values to the next.
template <class Value>
class TRecordSlots {
public:
    void Reset(int fieldCount)
    {
        values_.assign(static_cast<std::size_t>(fieldCount), Value());
        set_.assign(static_cast<std::size_t>(fieldCount), false);
    }
    void StartRecord()
    {
        for (std::size_t i = 0; i < set_.size(); ++i) {
            set_[i] = false;
            values_[i] = Value();
        }
    }
    void Set(int field, Value value)
    {
        values_.at(static_cast<std::size_t>(field)) = std::move(value);
        set_[static_cast<std::size_t>(field)] = true;
    }
    // Fails with "Record is incomplete: field <i> has no value" when a field is unset.
    const std::vector<Value>& Values() const
    {
        for (std::size_t i = 0; i < set_.size(); ++i) {
            if (!set_[i])
                ThrowIncomplete(i);
        }
        return values_;
    }

private:
    std::vector<Value> values_;
    std::vector<bool> set_;
};

using TRecordValues = TRecordSlots<std::string>;

} // namespace tarnwick
