#pragma once

#include <QString>
#include <QStringList>

// SQL text as the system writes it (T-SQL) and what each engine needs of it.
namespace SqlDialect {

// The one rewrite for SQLite, of only what SQLite lacks:
//  - "top N" / "top (N)" after select [distinct|all] is removed and
//    "limit N" is added at the end of that select (before the closing
//    parenthesis of a subquery, a ";" or the end of the text);
//  - table hints "with (nolock)", and any list of locking hints such as
//    "with (updlock, holdlock)", are removed.
// String literals, comments and quoted names are left alone, so the bracketed
// alias "[with nolock]" stays as it is (SQLite reads it as an alias too).
QString ToSQLite(const QString &ATSql);

// Replaces each parameter ":name" outside literals, quoted names and comments
// by "?" and returns the names in order of occurrence (a name used twice is
// listed twice). "::" is not a parameter.
QString ExtractParams(const QString &ASql, QStringList &AOccurrences);

// The one table a simple "select ... from T [alias] [hints] [where ...]"
// reads, for writing its rows back; empty when the statement joins or lists
// several tables, or is no select. Subqueries do not count.
QString MainTable(const QString &ASql);

// Quoted names for generated statements: [name] with "]" doubled for SQL
// Server, "name" with '"' doubled for SQLite. A dotted name (dbo.config) is
// quoted part by part.
QString QuoteName(const QString &AName, bool ASQLite);

} // namespace SqlDialect
