#pragma once
struct App;

int checkPrinter(App& app);  // 1 printer answered, 0 continue without it
void printerErrorDialog(App& app, int errorNumber);
