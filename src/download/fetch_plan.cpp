/*
 * Builds the request for one GET: the URL, fixed request headers and, when CanResume allows it,
 * resume headers with the resume range.
 */
#include "download/fetch_plan.h"

FetchPlan PlanFetch(const std::string& url, const FetchWants& wants) {
  FetchPlan plan;
  plan.url = url;
  plan.headers = "Accept: text/*\r\nUser-Agent:HttpClient\r\n";
  if (CanResume(wants.resume, url)) {
    plan.headers += ResumeHeaders(wants.resume);
    plan.resumeFrom = wants.resume.offset;
    plan.resumeLength = wants.resume.length;
  }
  return plan;
}
