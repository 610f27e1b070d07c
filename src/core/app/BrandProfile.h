// The brand profile: every caption, file and folder name that depends on the brand word.
#pragma once

#include <QString>

struct BrandProfile {
    QString ProgramName;
    QString CalButtonCaption;     // main window's CAL button
    QString PortChooserCaption;   // shown with the version
    QString SimulationCaption;    // shown with the version
    QString LoggerCaption;        // shown with the version
    QString LoggerDefaultFile;    // Windows form; see HostPath
    QString ConfigurationCaption; // shown with the version
    QString GasFrameCaption;
    QString FileChooserFolder; // Windows form; see HostPath
    QString CalWindowCaption;  // shown with the version
    QString CalStartCaption;
    QString CalResultText;
    QString CalCertificateCaption;
    QString CalLogViewerCaption; // shown with the version
    QString CalLogFile;          // Windows form; see HostPath
    QString BusDeviceName;       // default field-bus device name
};

// "Dunmere" first, then "Tavrin"; any other word gives the third profile.
const BrandProfile& SelectBrandProfile(const QString& brandWord);

// The profile this build was made for.
const BrandProfile& CurrentBrandProfile();

// Texts that are the same in every profile.
inline const QString ValuePromptTitle = QStringLiteral("Tavrin NorixView");
inline const QString PasswordPromptTitle = QStringLiteral("Norix Password Entry");
inline const QString CalFrameCaption = QStringLiteral("Norix CAL Diagnostic Tests");

// A profile path as this host spells it. On Windows the text itself; elsewhere the drive is the
// home folder and the separators are slashes ("c:\Tavrin\NorixView\test1.xls" becomes
// ~/Tavrin/NorixView/test1.xls).
QString HostPath(const QString& windowsPath);
