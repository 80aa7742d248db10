#pragma once
// A plugin of the shell: an identifier under which its commands are routed ("plugin:{identifier}|{command}")
// and, where it has one, a page script that the shell adds to every page before the page's own script.

#include <string>

#include "shell/command_call.hpp"

namespace vexlora::shell {

struct Plugin {
  std::string identifier;
  // The body of a function that receives the shell's internal page interface as `shell`
  // (`shell.invoke(name, args)`, `shell.messageBox(style, text)`); empty when the plugin adds no script.
  std::string page_script;
  // Handles the plugin's commands once the access check has let them through; null when it has none.
  CommandHandler commands = nullptr;
};

// The three plugins that the application registers, each with its default settings.
Plugin store_plugin();   // key-value store: no page script; the application calls none of its operations
// External links: its page script hands web, mail and telephone links meant for a new window to its command
// "open"; it has no handler, and with this application's access table no page call reaches one.
Plugin shell_plugin();
Plugin dialog_plugin();  // message boxes: the page's alert and confirm

}  // namespace vexlora::shell
