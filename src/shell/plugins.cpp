#include "shell/plugin.hpp"

namespace vexlora::shell {
namespace {

// alert shows its box and returns at once; confirm answers through a promise of a boolean, true only for
// OK, and is rejected with the failure text when no box can be shown.
constexpr std::string_view dialog_script = R"JS(
    const show = shell.messageBox;
    const textOf = (args) => (args.length === 0 ? '' : String(args[0]));
    window.alert = function alert(...args) {
      show('alert', textOf(args)).catch(() => {});
    };
    window.confirm = function confirm(...args) {
      return show('confirm', textOf(args)).then((answer) => answer === true);
    };
)JS";

// A web, mail or telephone link meant for a new window is handed to the plugin instead of being followed.
constexpr std::string_view external_link_script = R"JS(
    const outside = ['http:', 'https:', 'mailto:', 'tel:'];
    const listen = () => {
      if (!document.body) return;
      document.body.addEventListener('click', (event) => {
        let node = event.target;
        if (node && !(node instanceof Element)) node = node.parentElement;
        const anchor = node && node.closest('a');
        if (!anchor || anchor.target !== '_blank' || typeof anchor.href !== 'string') return;
        let url;
        try { url = new URL(anchor.href); } catch (_) { return; }
        if (!outside.includes(url.protocol)) return;
        event.preventDefault();
        shell.invoke('plugin:shell|open', { path: url.href }).catch(() => {});
      });
    };
    if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', listen, { once: true });
    else listen();
)JS";

}  // namespace

Plugin store_plugin() { return Plugin{"store", {}, nullptr}; }

Plugin shell_plugin() { return Plugin{"shell", std::string(external_link_script), nullptr}; }

Plugin dialog_plugin() { return Plugin{"dialog", std::string(dialog_script), nullptr}; }

}  // namespace vexlora::shell
