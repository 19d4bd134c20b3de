#pragma once
// Deposits opened in external programs are copied out on the worker (from 8 MiB on; smaller ones at once), with
// progress and the please-wait box whose Cancel stops the copy; the program starts on the UI thread once the
// copy is whole.
class CPelioApp;

void CopyExternalOpeningsOnWorker(CPelioApp& app);
