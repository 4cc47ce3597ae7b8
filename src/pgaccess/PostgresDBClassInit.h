#pragma once
// Registration of the PostgreSQL classes with the class registry; called once at program start.

namespace kestrin {

/// The provider, dialect, dictionary, logon option, logon dialog and table creator of PostgreSQL.
void RegisterPostgresDBClasses();

} // namespace kestrin
