#pragma once
// Readers for the page's question-bank texts, each of which lives in the shadow tree of a `bank-text`
// element: prepend to a script body (or put inside a script's own function) that looks at bank texts.
//
//   shell.js(std::string(bank_tree_readers) + "return deepAll(document, '.review-q b').length;");

#include <string_view>

namespace vexlora::scenario {

inline constexpr std::string_view bank_tree_readers = R"JS(
  // Every element under `root` that matches `selector`, those in bank trees included.
  const deepAll = (root, selector) => [...root.querySelectorAll(selector),
    ...[...root.querySelectorAll('bank-text')].flatMap((host) => deepAll(host.shadowRoot, selector))];
  const deep = (root, selector) => deepAll(root, selector)[0] ?? null;
  // The text of `node` as it shows: each bank tree's text in place of its host. (No element inside a
  // bank tree has a tree of its own: nothing there can attach one.)
  const shownText = (node) => (node.shadowRoot ? node.shadowRoot.textContent
    : node.nodeType === Node.TEXT_NODE ? node.data
    : [...node.childNodes].map(shownText).join(''));
)JS";

}  // namespace vexlora::scenario
