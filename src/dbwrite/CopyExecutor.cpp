#include "dbwrite/CopyExecutor.h"

#include "connection/CopyLoader.h"
#include "dbwrite/SqlCreator.h"
#include "platform/Exception.h"
#include "platform/StopRequest.h"

#include <algorithm>
#include <utility>

namespace tarnwick {

TCopyExecutor::TCopyExecutor() = default;
TCopyExecutor::~TCopyExecutor() = default;

std::unique_ptr<TCopyLoader> TCopyExecutor::MakeLoader()
{
    const TTableStruct& table = *SqlCreator->TableStruct();
    return std::make_unique<TCopyLoader>(Conn(), table.Schema, table.TableName, *FieldNames);
}

void TCopyExecutor::Prepare()
{
    BatchSize_ = kBatchRows;
    SqlCreator->PrepareSql();
    Loader = MakeLoader();
    Slots.assign(static_cast<std::size_t>(FieldCount()), std::string());
    SlotState.assign(static_cast<std::size_t>(FieldCount()), 0);
    OpenFields = 0;
    InSlots = false;
    ClearBatch();
    RunRows = 0;
    BatchStart = 0;
    Failures.clear();
    HeldInDoubt = 0;
    Marks.clear();
    Settled.clear();
    SetErrorAllowance(-1);
    Rows.reserve(kBatchBytes + 64 * 1024);
    RowEnds.reserve(static_cast<std::size_t>(kBatchRows));
}

void TCopyExecutor::StartRecord()
{
    Rows.resize(OpenRowStart());
    OpenFields = 0;
    if (InSlots) {
        InSlots = false;
        std::fill(SlotState.begin(), SlotState.end(), 0);
    }
}

void TCopyExecutor::AppendRowNumber() { Rows += std::to_string(RowCount()) + '\t'; }

// Inline in its callers: every value of every record comes here.
inline void TCopyExecutor::AppendInOrder(int fieldIndex, const std::string& value)
{
    if (fieldIndex > 0)
        Rows.push_back('\t');
    else if (NumberRows)
        AppendRowNumber();
    try {
        SqlCreator->AppendCopyField(fieldIndex, value, Rows);
    } catch (const Exception& e) {
        MoveToSlots();
        RaiseSetValue(Name(), fieldIndex, e);
    }
    ++OpenFields;
}

inline void TCopyExecutor::AppendValue(int fieldIndex, const std::string& value)
{
    const auto i = static_cast<std::size_t>(fieldIndex);
    char& state = SlotState.at(i);
    if (!InSlots && i == OpenFields) {
        AppendInOrder(fieldIndex, value);
        return;
    }
    MoveToSlots();
    std::string& slot = Slots[i];
    slot.clear();
    state = 0;
    try {
        SqlCreator->AppendCopyField(fieldIndex, value, slot);
    } catch (const Exception& e) {
        RaiseSetValue(Name(), fieldIndex, e);
    }
    state = 1;
}

void TCopyExecutor::SetValue(int recordIndex, int fieldIndex, const std::string& value)
{
    (void)recordIndex;
    AppendValue(fieldIndex, value);
}

void TCopyExecutor::SetValues(int recordIndex, const TDataReader::TValueRef* values, int count, int& field)
{
    (void)recordIndex;
    field = 0;
    // A fresh record's fields come in order: each goes straight onto the open row.
    if (!InSlots && OpenFields == 0 && static_cast<std::size_t>(count) <= Slots.size()) {
        for (; field < count; ++field)
            AppendInOrder(field, values[field].Missing ? MissingText() : *values[field].Text);
        return;
    }
    for (; field < count; ++field)
        AppendValue(field, values[field].Missing ? MissingText() : *values[field].Text);
}

void TCopyExecutor::MoveToSlots()
{
    if (InSlots)
        return;
    InSlots = true;
    std::fill(SlotState.begin(), SlotState.end(), 0);
    // A field's COPY text holds no raw tab: each tab ends a field.
    const std::string_view row = std::string_view(Rows).substr(OpenRowStart());
    std::size_t from = NumberRows && OpenFields > 0 ? row.find('\t') + 1 : 0;
    for (std::size_t i = 0; i < OpenFields; ++i) {
        const std::size_t tab = std::min(row.find('\t', from), row.size());
        Slots[i].assign(row.substr(from, tab - from));
        SlotState[i] = 1;
        from = tab + 1;
    }
    Rows.resize(OpenRowStart());
    OpenFields = 0;
}

void TCopyExecutor::Write(int recordIndex)
{
    (void)recordIndex;
    if (LimitPassed) {   // read after the record that stopped the run
        StartRecord();
        return;
    }
    if (!InSlots && OpenFields == Slots.size() && !Slots.empty()) {
        Rows.push_back('\n');
    } else {
        MoveToSlots();
        for (std::size_t i = 0; i < SlotState.size(); ++i) {
            if (SlotState[i] == 0)
                ThrowIncomplete(i);
        }
        if (NumberRows) {
            Rows += std::to_string(RowCount());
            Rows.push_back('\t');
        }
        for (std::size_t i = 0; i < Slots.size(); ++i) {
            if (i > 0)
                Rows.push_back('\t');
            Rows += Slots[i];
        }
        Rows.push_back('\n');
    }
    RowEnds.push_back(Rows.size());
    ++RunRows;
    StartRecord();
    if (RowCount() == 1) {
        try {
            BeforeCopy();
            Loader->Begin();
            Streaming = true;
        } catch (const Exception&) {
            SafeAfterFailure();
            Streaming = false;   // the batch is sent again, and reported, when it ends
        }
    }
    if (Streaming && Rows.size() - SentBytes >= kSendBytes)
        SendPending();
    // At the cut the run stops: no later row is loaded, so none is waited for.
    if (static_cast<int>(RowCount()) >= kBatchRows || Rows.size() >= kBatchBytes || RunRows >= Cut) {
        Flush();
        SettleKnown(false);
    }
}

void TCopyExecutor::Finish()
{
    MoveToSlots();
    if (RowCount() > 0)
        Flush();
    ReportRest();
}

void TCopyExecutor::HoldRecordError()
{
    MoveToSlots();
    if (LimitPassed)
        return;
    Marks.push_back(RunRows);
    UpdateCut();
    if (Cut <= RunRows)
        Settle();
}

void TCopyExecutor::SetErrorAllowance(int errors)
{
    Limited = errors >= 0;
    Allowance = errors;
    LimitPassed = false;
    Cut = kNoCut;
    UpdateCut();
}

std::vector<TSettledError> TCopyExecutor::TakeSettled() { return std::exchange(Settled, {}); }

void TCopyExecutor::Settle()
{
    MoveToSlots();
    if (RowCount() > 0)
        Flush();
    // A run that cannot go on reports its refused rows when it finishes.
    SettleKnown(true);
}

long long TCopyExecutor::FirstOpenRow() const
{
    return Failures.empty() ? BatchStart : std::min(Failures.front().Row, BatchStart);
}

long long TCopyExecutor::LimitCut() const
{
    if (!Limited || static_cast<long long>(Marks.size() + Failures.size()) <= Allowance)
        return kNoCut;
    long long left = Allowance;
    std::size_t mark = 0;
    std::size_t failure = 0;
    while (mark < Marks.size() || failure < Failures.size()) {
        const long long end = failure < Failures.size() ? GroupEnd(Failures[failure].Row) : kNoCut;
        // A record error held before the group's last row was written comes first.
        if (mark < Marks.size() && Marks[mark] <= end) {
            if (--left < 0)
                return Marks[mark];
            ++mark;
            continue;
        }
        for (; failure < Failures.size() && GroupEnd(Failures[failure].Row) == end; ++failure)
            --left;
        if (left < 0)
            return end + 1;
    }
    return kNoCut;
}

void TCopyExecutor::UpdateCut() { Cut = std::min(Cut, LimitCut()); }

TSettledError TCopyExecutor::Gather(std::size_t first, std::size_t last) const
{
    TSettledError group;
    group.GroupEnd = GroupEnd(Failures[last - 1].Row);
    for (std::size_t i = first; i < last; ++i) {
        group.Data += Failures[i].Data;
        ++group.Rows;
        if (!Failures[i].Message.empty())
            group.Message += Failures[i].Message + "\r\n";
    }
    return group;
}

void TCopyExecutor::SettleKnown(bool keepRest)
{
    // A run that cannot go on hears of every refused row at once.
    const bool rest = !Conn().IsOpen() || IsStopRequested();
    // The rows before the batch are sent or refused; so are those of the
    // groups that ended before it.
    const long long resolved = BatchStart;
    std::size_t mark = 0;
    std::size_t failure = 0;
    while (!LimitPassed) {
        const bool markDue = mark < Marks.size() && Marks[mark] <= resolved;
        const long long end = failure < Failures.size() ? GroupEnd(Failures[failure].Row) : kNoCut;
        const bool groupDue = !rest && failure < Failures.size() && end < resolved;
        long long errors = 1;
        if (markDue && (!groupDue || Marks[mark] <= end)) {
            TSettledError held;
            held.Held = true;
            Settled.push_back(std::move(held));
            ++mark;
        } else if (groupDue) {
            const std::size_t first = failure;
            while (failure < Failures.size() && GroupEnd(Failures[failure].Row) == end)
                ++failure;
            Settled.push_back(Gather(first, failure));
            errors = Settled.back().Rows;
        } else {
            break;
        }
        if (Limited && !rest && (Allowance -= errors) < 0) {
            LimitPassed = true;
            Settled.back().Stops = true;
        }
    }
    Marks.erase(Marks.begin(), Marks.begin() + static_cast<std::ptrdiff_t>(mark));
    Failures.erase(Failures.begin(), Failures.begin() + static_cast<std::ptrdiff_t>(failure));
    if (LimitPassed) {
        // What was held after the record that stopped the run goes unreported;
        // refused rows before it whose group has not ended wait for Finish.
        Marks.clear();
    }
    if (rest && !keepRest && !Failures.empty()) {
        Settled.push_back(Gather(0, Failures.size()));
        Settled.back().GroupEnd = RunRows - 1;
        Settled.back().InDoubt = std::exchange(HeldInDoubt, 0);
        Failures.clear();
    }
}

std::string_view TCopyExecutor::RowsText(std::size_t first, std::size_t last) const
{
    const std::size_t from = first == 0 ? 0 : RowEnds[first - 1];
    return std::string_view(Rows).substr(from, RowEnds[last - 1] - from);
}

void TCopyExecutor::SendPending()
{
    try {
        Loader->AddRows(std::string_view(Rows).substr(SentBytes));
        SentBytes = Rows.size();
    } catch (const Exception&) {
        Loader->Abort("the rows could not be sent");
        Streaming = false;
    }
}

void TCopyExecutor::SendRows(std::size_t first, std::size_t last)
{
    try {
        BeforeCopy();
        Loader->Begin();
        try {
            Loader->AddRows(RowsText(first, last));
        } catch (...) {
            Loader->Abort("the rows could not be sent");
            throw;
        }
        Loader->Finish();
        AfterCopy(last - first);
    } catch (...) {
        SafeAfterFailure();
        throw;
    }
}

void TCopyExecutor::SafeAfterFailure()
{
    try {
        AfterFailure();
    } catch (...) {   // the failure that led here is the one reported
    }
}

void TCopyExecutor::Flush()
{
    InDoubtRows_ = 0;
    try {
        SendBatch();
        // Rows past the cut stay out only where the limit stops the run; a
        // run that cannot go on keeps them with its refused rows.
        const std::size_t sent = Clip(RowCount());
        if (sent < RowCount() && !Conn().IsOpen())
            KeepRows(sent, RowCount(), Exception("no connection to the server"));
        else if (sent < RowCount() && IsStopRequested())
            KeepRows(sent, RowCount(), Exception(StoppedText(RowCount() - sent)));
    } catch (...) {
        ClearBatch();
        throw;
    }
    HeldInDoubt += InDoubtRows_;
    InDoubtRows_ = 0;
    ClearBatch();
}

void TCopyExecutor::SendBatch()
{
    if (IsStopRequested()) {
        // Nothing more is sent; the server discards the rows streamed so far.
        Loader->Abort("the run was stopped");
        SafeAfterFailure();
        KeepRows(0, RowCount(), Exception(StoppedText(RowCount())));
        return;
    }
    const std::size_t end = Clip(RowCount());
    if (end < RowCount()) {
        // The rows past the cut are not loaded: the COPY that streamed them goes.
        if (Streaming) {
            Loader->Abort("the rows past the error limit are not loaded");
            SafeAfterFailure();
            Streaming = false;
        }
        if (end > 0)
            SendPiece(0, end);
        return;
    }
    bool ending = false;
    try {
        if (Streaming)
            SendPending();
        if (!Streaming)
            throw Exception("the batch was not sent whole");
        Streaming = false;
        ending = true;
        Loader->Finish();
        AfterCopy(RowCount());
    } catch (const Exception& e) {
        SafeAfterFailure();
        // Before the end of the COPY was sent the server cannot have kept a row.
        if (ending ? LostWhileSending(static_cast<int>(RowCount())) : !Conn().IsOpen())
            KeepRows(0, RowCount(), e);
        else
            Isolate(0, RowCount());
    }
}

std::size_t TCopyExecutor::Clip(std::size_t row) const
{
    const long long cut = Cut - BatchStart;
    return cut < static_cast<long long>(row) ? static_cast<std::size_t>(std::max(0LL, cut)) : row;
}

void TCopyExecutor::SendPiece(std::size_t first, std::size_t last)
{
    try {
        SendRows(first, last);
    } catch (const Exception& e) {
        if (LostWhileSending(static_cast<int>(last - first)))
            KeepRows(first, last, e);
        else
            Isolate(first, last);
    }
}

void TCopyExecutor::Isolate(std::size_t first, std::size_t last)
{
    last = Clip(last);
    if (first >= last)
        return;
    if (!Conn().IsOpen()) {
        // Lost while an earlier part was sent: nothing more can be.
        KeepRows(first, last, Exception("no connection to the server"));
        return;
    }
    if (IsStopRequested()) {
        // A stop cancelled the batch, or came before it was sent.
        KeepRows(first, last, Exception(StoppedText(last - first)));
        return;
    }
    if (last - first == 1) {
        try {
            SendRows(first, last);
        } catch (const Exception& e) {
            LostWhileSending(1);
            KeepRows(first, last, e);
            UpdateCut();
        }
        return;
    }
    // Left to right, so that each refused row is known before the later rows
    // are sent: one may move the cut before them.
    const std::size_t middle = first + (last - first) / 2;
    for (const auto& [from, end] : {std::pair(first, middle), std::pair(middle, last)}) {
        const std::size_t to = Clip(end);
        if (from >= to)
            continue;
        if (to - from == 1)
            Isolate(from, to);
        else
            SendPiece(from, to);
    }
}

void TCopyExecutor::KeepRows(std::size_t first, std::size_t last, const Exception& cause)
{
    for (std::size_t row = first; row < last; ++row)
        Failures.push_back({BatchStart + static_cast<long long>(row), RowData(row),
                            row == first ? cause.message() : std::string()});
}

std::string TCopyExecutor::RowData(std::size_t row) const
{
    // As the multi-row method keeps a row: its SQL literals.
    const std::string_view text = RowsText(row, row + 1);
    std::vector<std::optional<std::string>> values = SplitCopyRow(text.substr(0, text.size() - 1));
    if (NumberRows && !values.empty())
        values.erase(values.begin());
    std::string data = "\r\n";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            data += ",";
        data += values[i] ? SqlCreator->StoredValueLiteral(static_cast<int>(i), *values[i]) : std::string("null");
    }
    return data;
}

void TCopyExecutor::ReportRest()
{
    if (Failures.empty())
        return;
    TSettledError rest = Gather(0, Failures.size());
    Failures.clear();
    ErrorData_ = std::move(rest.Data);
    FailedRows_ = rest.Rows;
    InDoubtRows_ = std::exchange(HeldInDoubt, 0);
    throw Exception(rest.Message);
}

void TCopyExecutor::ClearBatch()
{
    Rows.clear();
    RowEnds.clear();
    SentBytes = 0;
    Streaming = false;
    BatchStart = RunRows;
}

} // namespace tarnwick
