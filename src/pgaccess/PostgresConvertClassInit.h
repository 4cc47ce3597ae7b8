#pragma once
// Registration of the PostgreSQL conversion classes (writer, date parser); called once at start.

namespace kestrin {

void RegisterPostgresConvertClasses();

} // namespace kestrin
