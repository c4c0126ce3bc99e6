#include "maint/service_run.h"

#include "db/database_location.h"
#include "db/fbal.h"
#include "db/log.h"
#include "db/sql_tools.h"

namespace {

void logFailure(SQLTools& session, const std::string& title, const FBAL::Service& service) {
    std::string text;
    if (service)
        for (const std::string& line : service->Output()) text += line + "\n";
    session.log().write(title, text);
}

}  // namespace

bool runService(SQLTools& session, const std::string& title,
                const std::function<void(FBAL::IService&)>& task,
                std::vector<std::string>& output) {
    const DatabaseLocation& location = session.location();
    FBAL::Service service;
    try {
        service = FBAL::ServiceFactory(location.server, location.user, location.password);
        service->Connect();
        task(*service);
        const bool finished = service->Wait();
        output = service->Output();
        service->Disconnect();
        if (!finished) logFailure(session, title, service);
        return finished;
    } catch (const FBAL::Exception& error) {
        // Some tasks are refused at once (a shutdown beside attachments): the reason is
        // the output then.
        output.push_back(error.FullText());
        session.log().write(title, error.FullText());
        try {
            if (service && service->Connected()) service->Disconnect();
        } catch (const FBAL::Exception&) {
            // The failure that matters is in the output; this one only ends the attachment.
        }
        return false;
    }
}
