#pragma once
// The one rule for object paths, shared by Transform::Find and the template loader:
// a path is child names joined by '/' ("Gun/Nozzle"), starting at the direct children
// of where it is walked from; "." is that object itself. Every step must match exactly
// one child: two children of one name make the path ambiguous, an error that names both,
// because quietly taking one of them would wire content to whichever came first.
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/base/Result.h"

namespace hue {

namespace detail {
inline std::string QuotedPath(std::string_view s) {
  std::string q(1, '"');
  q += s;
  q += '"';
  return q;
}
}  // namespace detail

// Walks `path` from `root`. `children(node)` gives a node's children (as nodes or
// pointers to nodes), `name(node)` its name.
template <class Node, class Children, class Name>
Result<Node*> WalkObjectPath(Node* root, std::string_view path, Children children, Name name) {
  if (path == ".") return root;
  if (path.empty()) return Error{"empty object path"};
  Node* cur = root;
  std::string_view rest = path;
  while (true) {
    const size_t slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    Node* next = nullptr;
    int first = -1, index = 0;
    for (auto&& child : children(*cur)) {
      Node* c;
      if constexpr (std::is_pointer_v<std::decay_t<decltype(child)>>)
        c = child;
      else
        c = &child;
      if (name(*c) == part) {
        if (next)
          return Error{"object path " + detail::QuotedPath(path) + " is ambiguous: children " + std::to_string(first) +
                       " and " + std::to_string(index) + " of " + detail::QuotedPath(name(*cur)) + " are both named " +
                       detail::QuotedPath(part)};
        next = c;
        first = index;
      }
      ++index;
    }
    if (!next) return Error{"no object at path " + detail::QuotedPath(path)};
    cur = next;
    if (slash == std::string_view::npos) return cur;
    rest = rest.substr(slash + 1);
  }
}

}  // namespace hue
