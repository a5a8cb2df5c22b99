// Entry point of the browser build.
#include "app/web/WebHost.h"

int main() {
    hd::WebHost::Begin();
    return 0;
}
