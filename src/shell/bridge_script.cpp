/*
 * Builds the one page script as text: the fixed head with its channel, global and key placeholders
 * filled in as quoted JavaScript strings, then each plugin's page script in its own wrapper, then
 * the tail that closes and calls the head's outer function. Every plugin wrapper sits inside that
 * function, so it runs only after the global is defined, and not at all when the head returns
 * early for want of a message channel.
 */
#include "shell/bridge_script.hpp"

#include "shell/bridge_protocol.hpp"

namespace vexlora::shell {
namespace {

// Everything the script relies on is taken before the page's own script can replace it.
constexpr std::string_view bridge_head = R"JS((() => {
  'use strict';
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers[@@CHANNEL@@];
  if (!channel) return;
  const post = channel.postMessage.bind(channel);
  // Kept out of every function's source text, which page script can read.
  const KEY = @@KEY@@;
  const OwnPromise = Promise;
  const OwnMap = Map;
  const OwnArrayBuffer = ArrayBuffer;
  const OwnUint8Array = Uint8Array;
  const OwnDataView = DataView;
  const isView = ArrayBuffer.isView;
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const fromEntries = Object.fromEntries;
  const arrayFrom = Array.from;
  const freeze = Object.freeze;

  // Like the page's own JSON.stringify (undefined members left out, NaN and the infinities as null),
  // and a map as an object of its entries, a byte array as an array of numbers.
  const replacer = (_name, value) => {
    if (value instanceof OwnMap) return fromEntries(value);
    if (value instanceof OwnArrayBuffer) return arrayFrom(new OwnUint8Array(value));
    if (isView(value) && !(value instanceof OwnDataView)) return arrayFrom(value);
    return value;
  };

  // One request, one promise. A request that gets no reply leaves its promise pending. The envelope is
  // written as text around the serialised arguments, so that no page hook (a replacer's instanceof, a
  // toJSON) ever sees an object that holds the key.
  const send = (build) => new OwnPromise((resolve, reject) => {
    post(build()).then((reply) => {
      if (typeof reply !== 'string') return;
      let answer;
      try { answer = parse(reply); } catch (_) { return; }
      if (answer && answer.ok === true) resolve(answer.body);
      else if (answer && answer.ok === false) reject(answer.body);
    }, () => {});
  });

  const head = (kind) => '{"key":' + stringify(KEY) + ',"kind":' + stringify(kind);
  const invoke = (cmd, args) => send(() => {
    const body = args === undefined ? '{}' : stringify(args, replacer);
    return head('invoke') + ',"cmd":' + stringify(String(cmd)) +
           (body === undefined ? '' : ',"args":' + body) + '}';
  });
  const messageBox = (style, text) => send(() =>
    head('message-box') + ',"style":' + stringify(String(style)) + ',"text":' + stringify(String(text)) + '}');

  Object.defineProperty(window, @@GLOBAL@@, {
    value: freeze({ invoke: freeze(invoke) }),
    enumerable: false,
    writable: false,
    configurable: false,
  });
  const shell = freeze({ invoke, messageBox });
)JS";

// Closes and calls the outer arrow function that the head opens, so it must come after every
// plugin wrapper.
constexpr std::string_view bridge_tail = "})();\n";

// A JSON string literal is also a valid JavaScript string literal, so the value lands quoted and
// escaped.
std::string js_string(std::string_view text) { return json_string(text); }

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  // The search resumes after the inserted text, so a replacement that itself contains the
  // placeholder is not scanned again.
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

}  // namespace

std::string bridge_page_script(std::string_view invoke_key, std::span<const Plugin> plugins) {
  std::string script{bridge_head};
  replace_all(script, "@@CHANNEL@@", js_string(bridge_channel));
  replace_all(script, "@@GLOBAL@@", js_string(bridge_global));
  // The key goes in last, so that no later replacement can touch it.
  replace_all(script, "@@KEY@@", js_string(invoke_key));
  for (const Plugin& plugin : plugins) {
    // A plugin without page script gets no wrapper at all.
    if (plugin.page_script.empty()) continue;
    // Each plugin's top-level declarations stay local to its own function, and its parameter
    // receives the head's frozen shell object.
    script += "  ((shell) => {\n";
    script += plugin.page_script;
    // The newline keeps a final line comment in the plugin's script from swallowing the closing
    // brace.
    script += "\n  })(shell);\n";
  }
  script += bridge_tail;
  return script;
}

}  // namespace vexlora::shell
