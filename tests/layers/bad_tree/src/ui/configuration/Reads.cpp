// A window that reads the meter's parameters by their numbers instead of showing the page the core
// reads: each read below is one the check must name, but for the chart's read of the parameter its
// technician chose and the comment's.
void Refresh() {
    Text_cutoff->setText(ReplyValueField(ReadSetting(app, 29)));
    const QString elapsed = ReadParameterText(app, 21, ElapsedTimeChannel);
    const QString reply = Exchange(app, request);
    const double value = ReadParameterNumber(app, parameter, &nanReply);
    Show(value); // once was ReadSetting(app, 17)
}
