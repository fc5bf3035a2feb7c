/*
 * Keeps the destination fields in write order. Date formats, null texts and flags are stored by
 * field name, and position-based getters look them up through the name.
 */
#include "dbwrite/DestOptions.h"

#include <strings.h>

#include <algorithm>

namespace tarnwick {

bool TDestOptions::Equals(const TDataConvertModel& other) const
{
    const auto* dest = dynamic_cast<const TDestOptions*>(&other);
    // The dynamic class names must also match, so two different subclasses with equal lists are
    // not equal; FlaggedFields is not compared.
    return dest && ClassName() == other.ClassName() && DestFields == dest->DestFields
           && DateFormats == dest->DateFormats && NullValues == dest->NullValues;
}

void TDestOptions::AddDestItem(const TDestItemInfo& info)
{
    DestFields.push_back(info.Name);
    // A date format is kept only for a named field that the subclass reports as a date field. The
    // base IsDateField always says no.
    if (!info.Name.empty() && !info.DateFormat.empty() && IsDateField(info.Name))
        DateFormats.SetValue(info.Name, info.DateFormat);
    if (!info.NullText.empty())
        NullValues.SetValue(info.Name, info.NullText);
    if (info.Flag)
        FlaggedFields.push_back(info.Name);
}

void TDestOptions::AddDestItemFromFile(const TDestItemInfo& info)
{
    DestFields.push_back(info.Name);
    if (!info.DateFormat.empty())
        DateFormats.SetValue(info.Name, info.DateFormat);
    if (!info.NullText.empty())
        NullValues.SetValue(info.Name, info.NullText);
    if (info.Flag)
        FlaggedFields.push_back(info.Name);
}

void TDestOptions::ClearDestItems()
{
    DestFields.clear();
    DateFormats.Clear();
    NullValues.Clear();
    FlaggedFields.clear();
}

bool TDestOptions::IsFlagged(int i) const
{
    const std::string& name = GetDestField(i);
    // Flag names are matched without regard to case. GetDestField uses at(), so an index out of
    // range throws std::out_of_range.
    return std::any_of(FlaggedFields.begin(), FlaggedFields.end(),
                       [&](const std::string& f) { return strcasecmp(f.c_str(), name.c_str()) == 0; });
}

void TDestOptions::PrepareConvert()
{
    // AfterLoad runs first, so the writer is prepared from the options as loaded.
    AfterLoad();
    PrepareDataWriter();
}

} // namespace tarnwick
