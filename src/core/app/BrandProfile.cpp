/*
 * Keeps one fixed set of captions, names and paths per brand and picks a set by the brand word.
 * CurrentBrandProfile passes the word fixed at build time, so the choice does not change during a
 * run. Paths stay in Windows form inside the profiles and go through HostPath before they are used
 * on the host.
 */
#include "core/app/BrandProfile.h"

#include <QDir>

namespace {

// Filled by position, so the strings must keep the member order of BrandProfile. Since they are
// all QString, two swapped lines still compile and show up only as a wrong caption or path.
const BrandProfile TavrinProfile{
    QStringLiteral("NorixView"),
    QStringLiteral("Norix CAL"),
    QStringLiteral("NorixView Com Select"),
    QStringLiteral("NorixView Simulation Menu"),
    QStringLiteral("NorixView Data Logger"),
    QStringLiteral("c:\\Tavrin\\NorixView\\test1.xls"),
    QStringLiteral("NorixView Data Select"),
    QStringLiteral("Norix GasSelect"),
    QStringLiteral("c:\\Tavrin\\NorixView"),
    QStringLiteral("NorixView CAL Menu"),
    QStringLiteral("Perform CAL"),
    QStringLiteral("CAL Passed."),
    QStringLiteral("CAL Certificate"),
    QStringLiteral("CAL Check Log"),
    QStringLiteral("c:\\Tavrin\\NorixView\\CAL_log.txt"),
    QStringLiteral("Norix_FLOW"),
};

const BrandProfile DunmereProfile{
    QStringLiteral("CedroView"),
    QStringLiteral("CedroCal"),
    QStringLiteral("CedroView Com Select"),
    QStringLiteral("CedroView Simulation Menu"),
    QStringLiteral("CedroView Data Logger"),
    QStringLiteral("c:\\Dunmere\\CedroView\\test1.xls"),
    QStringLiteral("CedroView Data Select"),
    QStringLiteral("CedroSelect"),
    QStringLiteral("c:\\Dunmere\\CedroView"),
    QStringLiteral("CedroView CedroCal Menu"),
    QStringLiteral("Perform CedroCal"),
    QStringLiteral("CedroCal Passed."),
    QStringLiteral("CedroCal Certificate"),
    QStringLiteral("CedroCal Check Log"),
    QStringLiteral("c:\\Dunmere\\CedroView\\CedroCal_log.txt"),
    QStringLiteral("Cedro_FLOW"),
};

const BrandProfile OtherProfile{
    QStringLiteral("QM1View"),
    QStringLiteral("CAL-R"),
    QStringLiteral("QM1View Com Select"),
    QStringLiteral("QM1View Simulation Menu"),
    QStringLiteral("QM1View Data Logger"),
    QStringLiteral("c:\\Velkmoor\\QM1View\\test1.xls"),
    QStringLiteral("QM1View Data Select"),
    QStringLiteral("Gas-ChooseQ"),
    QStringLiteral("c:\\Velkmoor\\QM1View"),
    QStringLiteral(" QM1View CAL-R Menu"),
    QStringLiteral("Perform CAL-R"),
    QStringLiteral("CAL-R Passed."),
    QStringLiteral("CAL-R Certificate"),
    QStringLiteral("CAL-R Check Log"),
    QStringLiteral("c:\\Velkmoor\\QM1View\\Cal_R_log.txt"),
    QStringLiteral("QM1_FLOW"),
};

} // namespace

// The comparison is exact and case-sensitive: "dunmere" gives the third profile. The reference
// points to a constant of this file, so callers may keep it.
const BrandProfile& SelectBrandProfile(const QString& brandWord) {
    if (brandWord == QLatin1String("Dunmere"))
        return DunmereProfile;
    if (brandWord == QLatin1String("Tavrin"))
        return TavrinProfile;
    return OtherProfile;
}

const BrandProfile& CurrentBrandProfile() {
    return SelectBrandProfile(QStringLiteral(NORIX_BRAND_WORD));
}

QString HostPath(const QString& windowsPath) {
#ifdef Q_OS_WIN
    return windowsPath;
#else
    // A path without a drive works too: "logs\a.txt" skips both cuts and ends as "logs/a.txt"
    // under the home folder.
    QString rest = windowsPath;
    if (rest.size() >= 2 && rest[1] == QLatin1Char(':'))
        rest = rest.mid(2);
    rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The join below adds its own slash, so a leading one is dropped to avoid two in a row.
    if (rest.startsWith(QLatin1Char('/')))
        rest = rest.mid(1);
    return QDir::homePath() + QLatin1Char('/') + rest;
#endif
}
