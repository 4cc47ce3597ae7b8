#pragma once
// The unattended job of a command-line run.

namespace kestrin {

class TDBObjectFactory;
class TDBConvertObjectFactory;
class TSessionObjectFactory;

class TDBConvertCmdLineProcessor {
public:
    /// The factories are borrowed from the application object.
    TDBConvertCmdLineProcessor(TDBObjectFactory* sourceDBFactory, TDBObjectFactory* destDBFactory,
                               TDBConvertObjectFactory* sourceConvertFactory,
                               TDBConvertObjectFactory* destConvertFactory,
                               TSessionObjectFactory* sessionFactory);

    /// Runs the job the parameters name. So far it records the parameters in the log, with the
    /// values of password parameters masked.
    bool Execute();

private:
    TDBObjectFactory* FSourceDBFactory;
    TDBObjectFactory* FDestDBFactory;
    TDBConvertObjectFactory* FSourceConvertFactory;
    TDBConvertObjectFactory* FDestConvertFactory;
    TSessionObjectFactory* FSessionFactory;
};

} // namespace kestrin
