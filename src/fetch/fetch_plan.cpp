#include "fetch/fetch_plan.h"

FetchPlan PlanFetch(const std::string& url, const FetchWants& wants) {
  FetchPlan plan;
  plan.url = url;
  plan.headers = "Accept: text/*\r\nUser-Agent:HttpClient\r\n";
  if (CanResume(wants.resume, url)) {
    // Never with gzip: only identity bytes line up with the bytes of the partial file.
    plan.headers += ResumeHeaders(wants.resume);
    plan.resumeFrom = wants.resume.offset;
    plan.resumeLength = wants.resume.length;
    plan.resumeValidator = wants.resume.validator;
    plan.decodeContent = wants.digestChecked;
  } else if (wants.acceptGzip && wants.digestChecked) {
    plan.headers += "Accept-Encoding: gzip\r\n";
    plan.decodeContent = true;
  }
  return plan;
}
