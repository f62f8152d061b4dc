/*
 * Declares the configuration menu and the two editors it hands its one in-memory record; saving
 * waits for the menu's exit.
 */
#pragma once

namespace burolink {

struct App;
struct ConfigRecord;

void configMenu(App& app);
void editHardware(App& app, ConfigRecord& record);
void drawHardwareScreen(App& app);
void showHardwareValues(App& app, const ConfigRecord& record);
void editBureauData(App& app, ConfigRecord& record);
void drawBureauScreen(App& app);
void showBureauValues(App& app, const ConfigRecord& record);

}  // namespace burolink
