// The stored statement of the report query Q_Linha (valued physical stock),
// with every switchable section on, and the sections its before-open step
// switches off before switching the wanted ones on again.
#pragma once

#include <string>
#include <vector>

// Lines of the statement, as the query holds them.
const std::vector<std::string>& QLinhaSql();

// The sections switched off, in one call, at the start of the before-open step.
const std::vector<std::string>& QLinhaSecoes();
