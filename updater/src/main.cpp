// Entry of the update checker.
#include "main_window.h"

int main() {
    const updater::UpdaterSettings settings;
    return updater::runUpdater(GetModuleHandleA(nullptr), nullptr, SW_SHOWDEFAULT, settings);
}
