#include "download/fetch_plan.h"

FetchPlan PlanFetch(const std::string& url, const FetchWants&) {
  FetchPlan plan;
  plan.url = url;
  plan.headers = "Accept: text/*\r\nUser-Agent:HttpClient\r\n";
  return plan;
}
