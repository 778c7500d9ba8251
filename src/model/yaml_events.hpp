#pragma once

// Reading a YAML text as yaml-cpp's loader reads it, event by event, without building nodes.

#include <string>

#include <yaml-cpp/eventhandler.h>

namespace ostrel::orva_impl::model_files {

// Hands every document of `text` to `handler`. Throws yaml-cpp's exceptions where YAML::LoadAll
// would, and YAML::ParserException where YAML::LoadAll would never return: yaml-cpp ends a
// document at a token its parser does not take (a "," or "]" outside a flow collection) without
// taking it, and starts the next one there, again and again, each one more empty document.
void ParseYaml(const std::string& text, YAML::EventHandler& handler);

}  // namespace ostrel::orva_impl::model_files
