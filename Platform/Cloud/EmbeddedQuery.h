#pragma once

// The embedded cloud store's queries: predicates and sorts compiled to SQL over the records table and
// its index of field values (every value a bound parameter), and the keyset cursors of query pages.

#include "Platform/Cloud/CloudQuery.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace platform::embedded {

// A value bound to a statement parameter.
using Bound = std::variant<std::int64_t, double, std::string>;

inline std::string utf8(const QString& text)
{
    return text.toStdString();
}

inline double secondsSinceEpoch(const QDateTime& date)
{
    return double(date.toMSecsSinceEpoch()) / 1000.0;
}

// One term of a query's order: a column or a field's value (whose key is bound), and its direction.
struct SortTerm {
    QString expression;
    std::optional<Bound> keyBind;
    bool ascending = true;
};

// Builds the WHERE and ORDER BY of a query from the predicate tree; every value becomes a parameter.
// Throws CloudError (invalidArguments) for a predicate the store cannot answer.
class QueryCompiler {
public:
    // The condition on a record row `r`; its parameters are appended to `whereBinds`.
    QString where(const Predicate& predicate) { return compile(predicate); }

    // The order of a query: its sorts, then the record name in the first sort's direction, so every row
    // has one place in the order and a page ends at a key that the next page can seek past.
    static std::vector<SortTerm> sortTerms(const std::vector<SortDescriptor>& sorts);

    std::vector<Bound> whereBinds;

private:
    QString compile(const Predicate& predicate);
};

// The rows after a page's last row in the order of `terms`: `last` holds that row's value of each term
// (none for a missing field, which sorts first). Parameters are appended to `binds` in text order.
QString keysetCondition(const std::vector<SortTerm>& terms, const std::vector<std::optional<Bound>>& last, std::vector<Bound>& binds);

// A page cursor's token: the last row's sort values, record name last.
QByteArray encodeCursorToken(const std::vector<std::optional<Bound>>& values);
// The values of a token; nothing for a token this store did not make.
std::optional<std::vector<std::optional<Bound>>> decodeCursorToken(const QByteArray& token);

} // namespace platform::embedded
