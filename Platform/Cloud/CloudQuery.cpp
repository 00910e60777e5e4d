/*
 * Builds predicate trees: leaves hold a key and values, while the and, or and not nodes hold
 * operands. Each factory starts from a default Predicate and fills in the members its kind uses.
 * The rest keep their defaults, so the memberwise operator== can compare whole trees.
 */
#include "Platform/Cloud/CloudQuery.h"

namespace platform {

Predicate Predicate::truePredicate()
{
    // A default Predicate already has the kind truePredicate.
    return {};
}

Predicate Predicate::compare(QString key, Operator op, FieldValue value)
{
    Predicate p;
    p.m_kind = Kind::comparison;
    p.m_op = op;
    p.m_key = std::move(key);
    p.m_values = {std::move(value)};
    return p;
}

Predicate Predicate::in(QString key, FieldList values)
{
    Predicate p;
    p.m_kind = Kind::in;
    p.m_key = std::move(key);
    p.m_values = std::move(values);
    return p;
}

Predicate Predicate::beginsWith(QString key, QString prefix)
{
    Predicate p;
    p.m_kind = Kind::beginsWith;
    p.m_key = std::move(key);
    p.m_values = {FieldValue(std::move(prefix))};
    return p;
}

Predicate Predicate::anyCompare(QString key, Operator op, FieldValue value)
{
    // The list form carries the same key, operator and value as the plain one; the kind alone
    // tells a backend to test the elements.
    Predicate p = compare(std::move(key), op, std::move(value));
    p.m_kind = Kind::anyComparison;
    return p;
}

Predicate Predicate::anyIn(QString key, FieldList values)
{
    Predicate p = in(std::move(key), std::move(values));
    p.m_kind = Kind::anyIn;
    return p;
}

Predicate Predicate::anyBeginsWith(QString key, QString prefix)
{
    Predicate p = beginsWith(std::move(key), std::move(prefix));
    p.m_kind = Kind::anyBeginsWith;
    return p;
}

Predicate Predicate::allOf(std::vector<Predicate> operands)
{
    Predicate p;
    p.m_kind = Kind::andPredicate;
    // Operand order is kept and counts in equality, so the same operands in another order make an
    // unequal predicate.
    p.m_operands = std::move(operands);
    return p;
}

Predicate Predicate::anyOf(std::vector<Predicate> operands)
{
    Predicate p;
    p.m_kind = Kind::orPredicate;
    p.m_operands = std::move(operands);
    return p;
}

Predicate Predicate::negation(Predicate operand)
{
    Predicate p;
    p.m_kind = Kind::notPredicate;
    p.m_operands = {std::move(operand)};
    return p;
}

} // namespace platform
