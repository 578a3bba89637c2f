#include "download/fetch_plan.h"

FetchPlan PlanFetch(const std::string& url, const FetchWants& wants) {
  FetchPlan plan;
  plan.url = url;
  plan.headers = "Accept: text/*\r\nUser-Agent:HttpClient\r\n";
  if (wants.acceptGzip && wants.digestChecked) {
    plan.headers += "Accept-Encoding: gzip\r\n";
    plan.decodeContent = true;
  }
  return plan;
}
