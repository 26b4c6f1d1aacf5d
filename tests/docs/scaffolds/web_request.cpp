// An address, and what the web request page does with a body or an error.
#include <string>

#include "engine/web/web_request.hpp"

void use(const std::string& body);
void log(const std::string& error);

void DocsBlock(const std::string& url) {
// BLOCK
}
