#pragma once
// Multi-row INSERT ... VALUES statements of up to 100 rows. A full group goes
// through one statement prepared once per run, each value a text parameter
// holding what COPY would send for it: the server then parses and plans no
// statement per group, which was most of its work. A failed group is sent
// again row by row as SQL literals, and only the rows that fail alone are
// reported, so one bad row costs neither its neighbours nor the statement text.
#include "dbwrite/DBWriteExecutor.h"
#include "dbwrite/SqlTemplate.h"

#include <memory>
#include <optional>

namespace tarnwick {

class TQuery;

class TValuesArrayExecutor : public TDBWriteExecutor {
public:
    static constexpr int kGroupSize = 100;

    TValuesArrayExecutor();
    ~TValuesArrayExecutor() override;

    void Prepare() override;
    void Finish() override;
    void StartRecord() override { Record.StartRecord(); }
    // Field i's stored text; a value that is no number, date or yes/no word where
    // one is needed fails, as does a text with a NUL character.
    void SetValue(int recordIndex, int fieldIndex, const std::string& value) override;
    void Write(int recordIndex) override;

private:
    using Row = std::vector<std::optional<std::string>>;
    void Flush();
    // A statement of parameters, with the group value (row * fields + field) each parameter takes.
    struct TGroupStatement {
        std::unique_ptr<TQuery> Query;
        std::vector<std::size_t> ValueOfParam;
    };
    // The pending rows through a statement with one parameter per value.
    void SendGroup();
    TGroupStatement GroupStatement(std::size_t rows) const;
    // A statement of `rows` rows whose values are parameters.
    std::string GroupSql(std::size_t rows) const;
    void RetryRows();
    // Pending row i as the literal row of an insert: " (V1,...,Vn) ".
    std::string LiteralRow(std::size_t i) const;
    // The pending rows as one insert of literals, as a message shows the group.
    std::string LiteralGroup() const;
    // A failure of the group with the group's literal statement in front, as
    // the message always showed it.
    std::string GroupMessage(const Exception& e) const;
    // Keeps the rows from `first` on as failed and raises `message`: the
    // connection is gone, so none of them can be sent any more.
    [[noreturn]] void FailRows(std::size_t first, const std::string& message);
    void KeepFailedRow(const std::string& row);

    std::string Head;
    TSqlTemplate RowTemplate;
    TGroupStatement FullGroup;   // a full group's statement, prepared at its first use
    TRecordSlots<std::optional<std::string>> Record;
    std::vector<Row> Pending;   // kept for reuse: the first PendingCount are the group
    std::size_t PendingCount = 0;
};

} // namespace tarnwick
