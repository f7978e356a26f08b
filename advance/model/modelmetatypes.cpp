/*
 * Registers the model types with Qt's meta-type system so that Qt can create and copy them by
 * name, as queued signal-slot connections and QVariant need.
 */
#include "advance/model/modelmetatypes.h"

#include "advance/model/editwarningtimemode.h"
#include "advance/model/globalsetting.h"
#include "advance/model/planviolationcfg.h"
#include "advance/model/punishmentcfg.h"
#include "advance/model/removemembertype.h"
#include "advance/model/violationrecord.h"
#include "advance/model/violationrulecfg.h"
#include "advance/model/warningrecord.h"

#include <QList>
#include <QMap>
#include <QMetaType>

void RegisterModelMetaTypes()
{
    // Named registration lets signal and slot signatures that spell these type names resolve.
    qRegisterMetaType<RemoveMemberType>("RemoveMemberType");
    qRegisterMetaType<EditWarningTimeMode>("EditWarningTimeMode");
    qRegisterMetaType<PunishmentCfg>("PunishmentCfg");
    qRegisterMetaType<ViolationRuleCfg>("ViolationRuleCfg");
    qRegisterMetaType<GlobalSetting>("GlobalSetting");
    qRegisterMetaType<WarningRecord>("WarningRecord");
    qRegisterMetaType<ViolationRecord>("ViolationRecord");
    qRegisterMetaType<CPlanViolationCfg>("CPlanViolationCfg");
    // Container types are registered under the name Qt derives from their full type.
    qRegisterMetaType<QList<ViolationRecord>>();
    qRegisterMetaType<QList<WarningRecord>>();
    qRegisterMetaType<QList<CPlanViolationCfg>>();
    qRegisterMetaType<PunishmentMap>();
    // PunishmentMap is registered a second time under its alias name, so signatures written with
    // either spelling resolve.
    qRegisterMetaType<PunishmentMap>("PunishmentMap");
}
