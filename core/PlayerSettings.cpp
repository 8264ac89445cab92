/*
 * Fills a TPlayerSettings from the process environment, one variable per field; an unset variable
 * reads as empty.
 */
#include "core/PlayerSettings.h"

#include "core/SettingNames.h"

#include <QByteArray>

TPlayerSettings TPlayerSettings::FromEnvironment()
{
    TPlayerSettings s;
    s.Root = qEnvironmentVariable(SettingName::kRoot);
    const QByteArray boxes = qgetenv(SettingName::kBoxes);
    // Any value but empty or "0" turns the boxes on.
    s.Boxes = !boxes.isEmpty() && boxes != "0";
    s.PlaceFile = qEnvironmentVariable(SettingName::kPlaceFile);
    s.StartTrace = qEnvironmentVariable(SettingName::kStartTrace);
    s.LoopGaps = qEnvironmentVariable(SettingName::kLoopGaps);
    return s;
}
