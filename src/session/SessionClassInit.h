#pragma once
// Announces the session option classes to the class registry, under the names the session
// factory builds them by.

namespace kestrin {

void RegisterSessionClasses();

} // namespace kestrin
